// URLs: parsing, normal form, origins and reference resolution.
//
// Input: an absolute URL on the first line, a reference to resolve against it on the
// second.
//
// Invariants: the normal form is stable (parsing an href gives the same href); scheme
// and host are in lower case and a default port is no port; an origin is same-origin
// with itself and with the URL's own origin text; a resolved reference is itself in
// normal form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/url.hpp"
#include "fuzz_check.hpp"

namespace {

using halvardine::app::Url;
using halvardine::fuzz::require;

void checkNormalForm(const Url& url) {
    const auto again = Url::parse(url.href());
    require(again && again->href() == url.href(), "the normal form is stable");
    require(halvardine::app::toLowerAscii(url.scheme()) == url.scheme() &&
                halvardine::app::toLowerAscii(url.host()) == url.host(),
            "scheme and host are in lower case");
    require(!url.port() || url.port() != halvardine::app::defaultPort(url.scheme()),
            "a default port counts as none");
    require(url.sameOrigin(url), "a URL is same-origin with itself");
    if (url.hasHost()) {
        const auto origin = Url::parse(url.origin());
        require(origin && origin->sameOrigin(url), "a URL is same-origin with its origin");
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
    checkNormalForm(*url);
    if (lineEnd != std::string_view::npos && url->hasHierarchicalPath()) {
        if (const auto resolved = url->resolve(input.substr(lineEnd + 1))) {
            checkNormalForm(*resolved);
        }
    }
    return 0;
}
