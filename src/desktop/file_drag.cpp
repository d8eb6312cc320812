#include "desktop/file_drag.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "desktop/saturating.hpp"
#include "url/ascii.hpp"
#include "url/url.hpp"

namespace halvardine::desktop {
namespace {

double saturateToInt32(double value) {
    return std::trunc(clampToRangeOf<std::int32_t>(value));
}

// Decodes %XX escapes. An escaped "/" or NUL would make a path that differs from the file
// the URI names, so such a URI is refused rather than guessed at.
std::optional<std::string> percentDecodePath(std::string_view encoded) {
    std::string decoded;
    decoded.reserve(encoded.size());
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            decoded += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size()) {
            return std::nullopt;
        }
        const auto high = url::hexDigitValue(encoded[i + 1]);
        const auto low = url::hexDigitValue(encoded[i + 2]);
        if (!high || !low) {
            return std::nullopt;
        }
        const char byte = static_cast<char>(*high * 16 + *low);
        if (byte == '\0' || byte == '/') {
            return std::nullopt;
        }
        decoded += byte;
        i += 2;
    }
    return decoded;
}

// A file URI names a file on this machine when its host is empty or "localhost"
// (which the URL parser turns into empty). Drag sources always write the two
// slashes of an authority; a URI without them is not one of theirs and is skipped.
std::optional<std::string> localPathOf(std::string_view uri) {
    constexpr std::string_view prefix = "file://";
    // A raw NUL cannot be part of a path and would cut it short wherever it is passed
    // on as a C string.
    if (!url::equalsIgnoringAsciiCase(uri.substr(0, prefix.size()), prefix) ||
        uri.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const auto url = url::Url::parse(uri);
    if (!url || url->scheme() != "file" || !url->host().empty()) {
        return std::nullopt;
    }
    return percentDecodePath(url->path());
}

}  // namespace

DragPosition dragPosition(double x, double y) {
    return {.x = saturateToInt32(x), .y = saturateToInt32(y)};
}

std::vector<std::string> pathsFromUriList(std::span<const std::string> uris) {
    std::vector<std::string> paths;
    for (const std::string& uri : uris) {
        if (auto path = localPathOf(uri)) {
            paths.push_back(std::move(*path));
        }
    }
    return paths;
}

}  // namespace halvardine::desktop
