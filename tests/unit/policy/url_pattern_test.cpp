#include "policy/url_pattern.hpp"

#include <gtest/gtest.h>

namespace halvardine::policy {
namespace {

TEST(UrlPattern, PlainAddressesMatchTheirPageWhateverItsQuery) {
    const UrlPattern pattern("https://partner.example.org/embed");
    struct Row {
        const char* page;
        bool matches;
    };
    for (const Row& row : {
             Row{"https://partner.example.org/embed", true},
             Row{"https://partner.example.org/embed?tab=2#top", true},
             Row{"https://partner.example.org:443/embed", true},
             Row{"https://partner.example.org/embed/", false},
             Row{"https://partner.example.org/Embed", false},
             Row{"https://partner.example.org:8443/embed", false},
             Row{"http://partner.example.org/embed", false},
             Row{"https://www.partner.example.org/embed", false},
         }) {
        EXPECT_EQ(pattern.matches(*app::Url::parse(row.page)), row.matches) << row.page;
    }
    // A written default port is the same address, as the full matcher would see it.
    EXPECT_TRUE(UrlPattern("https://partner.example.org:443/embed")
                    .matches(*app::Url::parse("https://partner.example.org/embed")));
}

// Until full pattern matching exists, anything beyond a plain canonical address
// must match no page at all, rather than more pages than its author meant.
TEST(UrlPattern, PatternsItCannotEvaluateMatchNothing) {
    const auto page = *app::Url::parse("https://partner.example.org/embed");
    for (const char* text : {
             "https://partner.example.org/*",
             "https://*.example.org/embed",
             "https://partner.example.org/:section",
             "https://partner.example.org/(embed)",
             "https://partner.example.org/{embed}?",
             "https://partner.example.org/embed?tab=2",
             "https://partner.example.org/embed#top",
             "https://user@partner.example.org/embed",
             "https://PARTNER.example.org/embed",
             "https://partner.example.org/x/../embed",
             "https://partner.example.org",
             "/embed",
             "*",
             "",
         }) {
        const UrlPattern pattern(text);
        EXPECT_EQ(pattern.text(), text);
        EXPECT_FALSE(pattern.matches(page)) << text;
    }
}

}  // namespace
}  // namespace halvardine::policy
