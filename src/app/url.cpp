/*
 * Parses, normalises and resolves absolute URLs through uriparser and compares their origins. A
 * text is accepted only when its normal form, parsed a second time, comes out unchanged, and
 * resolved references pass the same gate. uriparser's ranges point into the text they were read
 * from, so text and structure are kept together until the needed parts have been copied out.
 */
#include "app/url.hpp"

#include <uriparser/Uri.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <vector>

namespace halvardine::app {
namespace {

// An absent component has null pointers and becomes empty text, so a caller that must tell absent
// from empty checks the pointer itself.
std::string rangeText(const UriTextRangeA& range) {
    if (range.first == nullptr || range.afterLast == nullptr) {
        return {};
    }
    return std::string(range.first, range.afterLast);
}

// Owns a parsed UriUriA, and the text its ranges point into, and frees it on every path.
struct ParsedUri {
    std::string text;
    UriUriA uri{};
    // True once uri holds members to free; a failed parse leaves it false, so the destructor does
    // nothing.
    bool valid = false;
    ~ParsedUri() {
        if (valid) {
            uriFreeUriMembersA(&uri);
        }
    }
};

bool parseInto(ParsedUri& parsed, std::string text) {
    // The text is stored before any pointer into it is taken. Afterwards parsed must not be copied
    // elsewhere, as the ranges would still point into the original's text.
    parsed.text = std::move(text);
    const char* error = nullptr;
    const char* first = parsed.text.data();
    if (uriParseSingleUriExA(&parsed.uri, first, first + parsed.text.size(), &error) !=
        URI_SUCCESS) {
        return false;
    }
    parsed.valid = true;
    return true;
}

std::optional<std::string> toText(const UriUriA& uri) {
    int length = 0;
    if (uriToStringCharsRequiredA(&uri, &length) != URI_SUCCESS) {
        return std::nullopt;
    }
    // The required length leaves out the terminating zero, while the size given to uriToStringA
    // includes it.
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    if (uriToStringA(buffer.data(), &uri, length + 1, nullptr) != URI_SUCCESS) {
        return std::nullopt;
    }
    return std::string(buffer.data());
}

}  // namespace

std::optional<std::uint16_t> defaultPort(std::string_view scheme) {
    if (scheme == "http" || scheme == "ws") {
        return 80;
    }
    if (scheme == "https" || scheme == "wss") {
        return 443;
    }
    if (scheme == "ftp") {
        return 21;
    }
    return std::nullopt;
}

std::optional<Url> Url::parse(std::string_view text) {
    auto url = parseOnce(text);
    // Removing dot segments can leave a text that reads back as another URL, such as a
    // path that now begins with "//" and would be taken for a host. Such an address has
    // no stable normal form, and comparing by it would be comparing with a moving target,
    // so it is refused.
    if (!url) {
        return std::nullopt;
    }
    const auto again = parseOnce(url->href_);
    if (!again || again->href_ != url->href_) {
        return std::nullopt;
    }
    return url;
}

std::optional<Url> Url::parseOnce(std::string_view text) {
    ParsedUri parsed;
    // A relative reference parses without error but has no scheme, so it is refused here.
    if (!parseInto(parsed, std::string(text)) || parsed.uri.scheme.first == nullptr) {
        return std::nullopt;
    }
    // Lower-cases scheme and host and removes dot segments, as browsers do.
    if (uriNormalizeSyntaxA(&parsed.uri) != URI_SUCCESS) {
        return std::nullopt;
    }
    Url url;
    url.scheme_ = toLowerAscii(rangeText(parsed.uri.scheme));
    url.hasHost_ = parsed.uri.hostText.first != nullptr;
    url.host_ = toLowerAscii(rangeText(parsed.uri.hostText));
    if (parsed.uri.hostData.ip6 != nullptr) {
        url.host_ = "[" + url.host_ + "]";
    }
    const std::string portText = rangeText(parsed.uri.portText);
    if (!portText.empty()) {
        unsigned value = 0;
        const auto [end, error] =
            std::from_chars(portText.data(), portText.data() + portText.size(), value);
        // The range check must precede the cast to 16 bits, which would turn 70000 into 4464.
        if (error != std::errc{} || end != portText.data() + portText.size() || value > 65535) {
            return std::nullopt;
        }
        // Port 80 under http is left out, so sameOrigin matches a URL with no port written. A
        // scheme without a default compares unequal to every number and keeps its port.
        if (defaultPort(url.scheme_) != value) {
            url.port_ = static_cast<std::uint16_t>(value);
        }
    }
    for (const UriPathSegmentA* segment = parsed.uri.pathHead; segment != nullptr;
         segment = segment->next) {
        if (segment != parsed.uri.pathHead || url.hasHost_ || parsed.uri.absolutePath) {
            url.path_ += '/';
        }
        url.path_ += rangeText(segment->text);
    }
    url.hierarchical_ = url.hasHost_ || parsed.uri.absolutePath;
    const auto href = toText(parsed.uri);
    if (!href) {
        return std::nullopt;
    }
    url.href_ = *href;
    return url;
}

std::optional<Url> Url::resolve(std::string_view reference) const {
    if (!hierarchical_) {
        return std::nullopt;
    }
    ParsedUri base;
    ParsedUri relative;
    if (!parseInto(base, href_) || !parseInto(relative, std::string(reference))) {
        return std::nullopt;
    }
    // Its ranges may refer to the texts of base and relative, so it is declared after them and
    // destroyed first.
    ParsedUri resolved;
    if (uriAddBaseUriA(&resolved.uri, &relative.uri, &base.uri) != URI_SUCCESS) {
        return std::nullopt;
    }
    resolved.valid = true;
    const auto text = toText(resolved.uri);
    return text ? parse(*text) : std::nullopt;
}

std::string Url::origin() const {
    std::string text = scheme_ + "://" + host_;
    // A default port was dropped in parsing and does not show here.
    if (port_) {
        text += ':' + std::to_string(*port_);
    }
    return text;
}

bool Url::sameOrigin(const Url& other) const {
    return scheme_ == other.scheme_ && host_ == other.host_ && port_ == other.port_;
}

std::optional<int> hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

char toLowerAscii(char c) {
    // Bytes outside A to Z, those of UTF-8 sequences included, pass through unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string toLowerAscii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return toLowerAscii(c); });
    return lower;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first, because std::equal gets no end for b and would read past a
    // shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return toLowerAscii(x) == toLowerAscii(y);
           });
}

}  // namespace halvardine::app
