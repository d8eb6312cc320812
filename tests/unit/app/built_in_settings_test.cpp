/*
 * Checks how a page address is turned into an absolute URL: relative ones resolve against the
 * frontend location, absolute ones stand as they are.
 */
#include "app/built_in_settings.hpp"

#include <gtest/gtest.h>

namespace halvardine::app {
namespace {

TEST(PageAddress, ResolvesAgainstTheFrontendLocation) {
    const auto frontend = *url::Url::parse("https://app.example.com/desktop");
    struct Case {
        const char* url;
        const char* expected;
    };
    // The base path /desktop has no closing slash, so settings.html replaces desktop. Only
    // index.html gives the frontend location itself.
    for (const Case& c : {
             Case{"index.html", "https://app.example.com/desktop"},
             Case{"settings.html", "https://app.example.com/settings.html"},
             Case{"sub/page?q=1", "https://app.example.com/sub/page?q=1"},
             Case{"https://other.example.org/x", "https://other.example.org/x"},
         }) {
        const auto resolved = resolvePageAddress(c.url, frontend);
        ASSERT_TRUE(resolved) << c.url;
        EXPECT_EQ(resolved->href(), c.expected) << c.url;
    }
}

}  // namespace
}  // namespace halvardine::app
