// The two percent decoders: the command key read from a scheme request's path, and
// the local paths read from a dragged text/uri-list.
//
// Input: a request path on the first line; the rest, split at line ends, is the list
// of dragged URIs.
//
// Invariants: a command key is valid UTF-8 and survives the page's encoding, and only a
// path longer than the longest key gives none; a path from a drag is absolute and never
// holds a NUL byte, there is at most one per URI, and a path encoded as a file URI reads
// back as itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/command_key.hpp"
#include "bridge/scheme_protocol.hpp"
#include "desktop/file_drag.hpp"
#include "fuzz_check.hpp"
#include "request_text.hpp"

namespace {

using namespace halvardine;
using fuzz::require;

// A local path as a file URI: every byte but the unreserved ones and "/" escaped.
std::string fileUri(std::string_view path) {
    std::string uri = "file://";
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        uri += fuzz::encodeUriComponent(path.substr(start, slash - start));
        if (slash == std::string_view::npos) {
            break;
        }
        uri += '/';
        start = slash + 1;
    }
    return uri;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');

    const std::string_view path = input.substr(0, lineEnd);
    if (const auto key = bridge::commandKeyFromPath(path)) {
        require(fuzz::isValidUtf8(*key), "a command key is valid UTF-8");
        require(bridge::commandKeyFromPath("/" + fuzz::encodeUriComponent(*key)) == *key,
                "a command key round-trips through the page's encoding");
    } else {
        // A byte of the path becomes at most three of the key, as U+FFFD.
        require(3 * path.size() > bridge::kMaxCommandKeyBytes, "only a long path gives no key");
    }

    std::vector<std::string> uris;
    if (lineEnd != std::string_view::npos) {
        std::string_view rest = input.substr(lineEnd + 1);
        while (true) {
            const std::size_t end = rest.find('\n');
            uris.emplace_back(rest.substr(0, end));
            if (end == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(end + 1);
        }
    }
    const std::vector<std::string> paths = desktop::pathsFromUriList(uris);
    require(paths.size() <= uris.size(), "at most one path per URI");
    for (const std::string& path : paths) {
        require(path.starts_with('/'), "a dragged path is absolute");
        require(path.find('\0') == std::string::npos, "a dragged path holds no NUL");
        const std::vector<std::string> again = desktop::pathsFromUriList({{fileUri(path)}});
        require(again.size() == 1 && again.front() == path,
                "a path written as a file URI reads back as itself");
    }
    return 0;
}
