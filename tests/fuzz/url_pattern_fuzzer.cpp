// URL patterns: construction from a pattern string, the canonical pattern strings,
// and matching.
//
// Input: a first byte of options (bit 0: ignore case), then a pattern string on the
// first line and a URL to match on the second.
//
// Invariants: the canonical component pattern strings, once built again, build the
// same pattern strings (the canonical form reaches a fixed point); test and exec
// agree on a URL; every group of a match is a part of its component's input. Every
// input ends: a match that backtracks without end is given up.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.hpp"
#include "url/url.hpp"
#include "url/url_pattern.hpp"

namespace {

using halvardine::fuzz::require;
using halvardine::url::Url;
using halvardine::url::UrlPattern;
using halvardine::url::UrlPatternInit;
using halvardine::url::UrlPatternOptions;

// The component form strips one ":" after the protocol and one "?" or "#" before
// the search or hash, so each is given its own separator to strip.
UrlPatternInit componentsOf(const UrlPattern& pattern) {
    return {.protocol = pattern.protocol() + ":",
            .username = pattern.username(),
            .password = pattern.password(),
            .hostname = pattern.hostname(),
            .port = pattern.port(),
            .pathname = pattern.pathname(),
            .search = "?" + pattern.search(),
            .hash = "#" + pattern.hash()};
}

bool samePatternStrings(const UrlPattern& a, const UrlPattern& b) {
    return a.protocol() == b.protocol() && a.username() == b.username() &&
           a.password() == b.password() && a.hostname() == b.hostname() && a.port() == b.port() &&
           a.pathname() == b.pathname() && a.search() == b.search() && a.hash() == b.hash();
}

void checkGroupsWithin(const halvardine::url::UrlPatternComponentResult& component) {
    for (const auto& [name, value] : component.groups) {
        require(!value || component.input.find(*value) != std::string::npos,
                "a group is a part of its component's input");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const UrlPatternOptions options{.ignoreCase = (data[0] & 1) != 0};
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t lineEnd = input.find('\n');
    const auto created =
        UrlPattern::create(std::string(input.substr(0, lineEnd)), std::nullopt, options);
    const auto* pattern = std::get_if<UrlPattern>(&created);
    if (pattern == nullptr) {
        return 0;
    }
    // The standard's canonical form is not always stable at once. It escapes no "[" and
    // drops what canonicalises to nothing (a tab, an empty group), so `\[`, `(.*)` and a
    // tab and `*?`, or `ps{}?[\:\:1]` come out as `[`, `**?` and `ps[\:\:1]`, which do
    // not parse; and an opaque pathname group `{#s}?` comes out as `{}?`, which parses as
    // nothing. Once the canonical form has built again, though, it must be a fixed point.
    const auto again = UrlPattern::create(componentsOf(*pattern), std::nullopt, options);
    if (const auto* rebuilt = std::get_if<UrlPattern>(&again)) {
        const auto third = UrlPattern::create(componentsOf(*rebuilt), std::nullopt, options);
        const auto* stable = std::get_if<UrlPattern>(&third);
        require(stable != nullptr && samePatternStrings(*rebuilt, *stable),
                "the canonical form of a canonical form is itself");
    }
    if (lineEnd == std::string_view::npos) {
        return 0;
    }
    const auto url = Url::parse(input.substr(lineEnd + 1));
    if (!url) {
        return 0;
    }
    const auto outcome = pattern->exec(*url);
    const auto* result = std::get_if<std::optional<halvardine::url::UrlPatternResult>>(&outcome);
    if (result == nullptr) {
        // Matching a parsed URL fails only when a component's match is given up.
        require(!pattern->test(*url), "a match given up is no match for test");
        return 0;
    }
    require(result->has_value() == pattern->test(*url), "test and exec agree");
    if (*result) {
        for (const auto* component : {&(*result)->protocol, &(*result)->username,
                                      &(*result)->password, &(*result)->hostname, &(*result)->port,
                                      &(*result)->pathname, &(*result)->search, &(*result)->hash}) {
            checkGroupsWithin(*component);
        }
    }
    return 0;
}
