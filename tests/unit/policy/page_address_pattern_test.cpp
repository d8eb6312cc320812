/*
 * Checks the three answers a page address pattern can give for a parsed page: true, false, or
 * nullopt when the pattern could not be built or its match was abandoned. The tests construct a
 * PageAddressPattern from text, parse the page separately with url::Url::parse and hand the result
 * to matches(). The expected value is compared with the returned optional itself, so false and
 * nullopt never pass for each other.
 */
#include "policy/page_address_pattern.hpp"

#include <gtest/gtest.h>

#include <variant>

namespace halvardine::policy {
namespace {

TEST(PageAddressPattern, MatchesPageAddressesWithThePatternSyntax) {
    struct Row {
        const char* pattern;
        const char* page;
        bool matches;
    };
    for (const Row& row : {
             Row{"https://partner.example.org/embed", "https://partner.example.org/embed", true},
             // A pattern that names a path leaves the query and fragment free, and
             // one that names a host means its default port.
             Row{"https://partner.example.org/embed", "https://partner.example.org/embed?t=2#x",
                 true},
             Row{"https://partner.example.org/embed", "https://partner.example.org:443/embed",
                 true},
             Row{"https://partner.example.org/embed", "https://partner.example.org:8443/embed",
                 false},
             Row{"https://partner.example.org/embed", "http://partner.example.org/embed", false},
             Row{"https://partner.example.org/embed", "https://partner.example.org/Embed", false},
             Row{"https://*.example.org/*", "https://a.b.example.org/x/y", true},
             Row{"https://*.example.org/*", "https://example.org/x", false},
             Row{"https://partner.example.org/:section/*", "https://partner.example.org/s/x", true},
             Row{"https://partner.example.org/:section/*", "https://partner.example.org/s", false},
             Row{"https://partner.example.org/report/:year(\\d+)",
                 "https://partner.example.org/report/2024", true},
             Row{"https://partner.example.org/report/:year(\\d+)",
                 "https://partner.example.org/report/latest", false},
             Row{"https://partner.example.org/embed{/}?", "https://partner.example.org/embed/",
                 true},
             Row{"https://*:*", "https://partner.example.org:8443/anything", true},
             Row{"http{s}?://partner.example.org/*", "http://partner.example.org/", true},
         }) {
        const PageAddressPattern pattern(row.pattern);
        // Url::parse yields an optional that is dereferenced unchecked, so every page in the table
        // has to be a valid absolute address.
        EXPECT_EQ(pattern.matches(*url::Url::parse(row.page)), row.matches)
            << row.pattern << " against " << row.page;
    }
}

TEST(PageAddressPattern, IgnoresCaseOnlyWhenAsked) {
    const auto page = *url::Url::parse("https://partner.example.org/Embed/Page");
    EXPECT_EQ(PageAddressPattern("https://partner.example.org/embed/*").matches(page), false);
    // Same text and page as above, so the option alone turns the answer from false to true.
    EXPECT_EQ(PageAddressPattern("https://partner.example.org/embed/*", {.ignoreCase = true})
                  .matches(page),
              true);
    // Host names are canonical in lower case, so their case never mattered.
    EXPECT_EQ(PageAddressPattern("https://PARTNER.example.org/Embed/*").matches(page), true);
}

// Such a pattern cannot say whether a page matches; the gate decides what it means.
TEST(PageAddressPattern, PatternsThatDoNotConstructAreUnreadable) {
    const auto page = *url::Url::parse("https://partner.example.org/embed");
    for (const char* text : {
             "https://partner.example.org/(embed",
             "https://partner.example.org/:a/:a",
             "https://partner.example.org/(\\m)",
             "https://exa mple.org/*",
             "/embed",
             "",
         }) {
        const PageAddressPattern pattern(text);
        EXPECT_EQ(pattern.text(), text);
        EXPECT_EQ(pattern.matches(page), std::nullopt) << text;
    }
}

TEST(PageAddressPattern, AMatchThatBacktracksWithoutEndIsGivenUp) {
    // With n letters a and no b, (?:a+)+ can split the run in 2^(n-1) ways, so the 40 letters
    // below give 2^39 splits, roughly 550 billion, to a matcher that tries them all.
    const PageAddressPattern pattern("https://partner.example.org/:p((?:a+)+b)");
    // The short input shows that the pattern itself builds and can match, so the nullopt that
    // follows comes from the long input.
    EXPECT_EQ(pattern.matches(*url::Url::parse("https://partner.example.org/aaab")), true);
    EXPECT_EQ(
        pattern.matches(*url::Url::parse("https://partner.example.org/" + std::string(40, 'a'))),
        std::nullopt);
    // A pattern is tried on the special schemes while it is read: one whose protocol
    // cannot be tried is not built.
    EXPECT_TRUE(std::holds_alternative<url::UrlPatternError>(
        url::UrlPattern::create("ht" + std::string(35, '*') + "dps://*.example.org/*")));
}

}  // namespace
}  // namespace halvardine::policy
