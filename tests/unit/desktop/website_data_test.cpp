/*
 * Checks two independent rules about stored website data: how many bytes a Cookie header takes,
 * and whether a data record's name belongs to the site of the frontend's address.
 */
#include "desktop/website_data.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace halvardine::desktop {
namespace {

TEST(WebsiteData, TheCookieHeaderJoinsEachNameAndValue) {
    EXPECT_EQ(cookieHeaderBytes({}), 0u);
    const std::vector<StoredCookie> one{{.nameBytes = 6, .valueBytes = 7}};
    EXPECT_EQ(cookieHeaderBytes(one), 14u);  // "signin=token-1"
    const std::vector<StoredCookie> three{
        {.nameBytes = 6, .valueBytes = 7}, {.nameBytes = 1, .valueBytes = 0}, {3, 4000}};
    // Each cookie costs its name, "=" and its value, and "; " stands between cookies: 14, then 2,
    // then 1 + 1 + 0, then 2, then 3 + 1 + 4000, which makes 4024.
    EXPECT_EQ(cookieHeaderBytes(three), 14u + 2 + 2 + 2 + 4004);
}

// The engine names a site's data by its registrable domain; nothing of another site, nor
// of a domain that merely ends in the same letters, may be picked.
TEST(WebsiteData, OnlyTheFrontendsSiteIsPicked) {
    struct Row {
        const char* frontend;
        const char* name;
        bool belongs;
    };
    for (const Row& row : {
             Row{"https://app.example.com/desktop", "example.com", true},
             Row{"https://app.example.com/desktop", "app.example.com", true},
             Row{"https://example.com/desktop", "example.com", true},
             Row{"https://app.example.com/desktop", "other.example.com", false},
             Row{"https://app.example.com/desktop", "example.org", false},
             Row{"https://app.example.com/desktop", "ample.com", false},
             Row{"https://app.example.com/desktop", "xample.com", false},
             Row{"https://app.example.com/desktop", "com", false},
             Row{"https://app.example.com/desktop", "", false},
             Row{"https://app.example.com/desktop", ".example.com", false},
             Row{"http://localhost:8080/desktop", "localhost", true},
             Row{"http://127.0.0.1:8080/desktop", "127.0.0.1", true},
             Row{"http://127.0.0.1:8080/desktop", "0.0.1", false},
         }) {
        EXPECT_EQ(belongsToSite(row.name, *url::Url::parse(row.frontend)), row.belongs)
            << row.frontend << " " << row.name;
    }
}

}  // namespace
}  // namespace halvardine::desktop
