// URLs: parsing, serialisation, origins and reference resolution.
//
// Input: a URL on the first line, a reference to resolve against it on the second.
//
// Invariants: a URL's serialisation is ASCII and parses back to the same
// serialisation; the scheme is in lower case, and so is the host of a special URL;
// a default port is no port; an origin other than "null" parses to a URL of the
// same origin; a resolved reference obeys all of this too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "url/ascii.hpp"
#include "url/url.hpp"

namespace {

using halvardine::fuzz::require;
using halvardine::url::Url;

void checkUrl(const Url& url) {
    require(std::all_of(url.href().begin(), url.href().end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; }),
            "the serialisation is ASCII");
    const auto again = Url::parse(url.href());
    require(again && again->href() == url.href(), "the serialisation parses back to itself");
    require(halvardine::url::toLowerAscii(url.scheme()) == url.scheme(),
            "the scheme is in lower case");
    if (halvardine::url::isSpecialScheme(url.scheme())) {
        require(halvardine::url::toLowerAscii(url.host()) == url.host(),
                "a special URL's host is in lower case");
    }
    require(!url.port() || url.port() != halvardine::url::defaultPort(url.scheme()),
            "a default port counts as none");
    require(url.sameOrigin(url), "a URL is same-origin with itself");
    if (url.origin() != "null") {
        const auto origin = Url::parse(url.origin());
        require(origin && origin->origin() == url.origin(), "an origin reads back as itself");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const auto url = Url::parse(input.substr(0, lineEnd));
    if (!url) {
        return 0;
    }
    checkUrl(*url);
    if (lineEnd != std::string_view::npos) {
        if (const auto resolved = url->resolve(input.substr(lineEnd + 1))) {
            checkUrl(*resolved);
        }
    }
    return 0;
}
