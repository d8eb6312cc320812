/*
 * Checks that a request for an asset is answered with status 500 and a text naming the path, and
 * that the one origin allowed to read the answer is that of the window's page.
 */
#include "desktop/asset_scheme.hpp"

#include <gtest/gtest.h>

#include <string>

namespace halvardine::desktop {
namespace {

TEST(AssetScheme, EveryRequestFailsNamingTheAssetForTheWindowsPageOrigin) {
    struct Row {
        const char* request;
        const char* page;
        const char* body;
        const char* allowedOrigin;
    };
    // The query and the fragment are left out of the reported path, and percent escapes stay
    // encoded. A URL without a path gives an empty name, even if its query holds a slash. In the
    // origin, port 443 disappears because it is the default for https, while 8443 stays.
    for (const Row& row : {
             Row{"shell://localhost/index.html?v=3#top", "https://app.example.com/desktop",
                 "asset not found: /index.html", "https://app.example.com"},
             Row{"shell://localhost/a%20b/c.js#part", "http://127.0.0.1:8080/desktop?x=1",
                 "asset not found: /a%20b/c.js", "http://127.0.0.1:8080"},
             Row{"shell://localhost/", "https://app.example.com:443/desktop", "asset not found: /",
                 "https://app.example.com"},
             Row{"shell://localhost", "https://app.example.com:8443/desktop",
                 "asset not found: ", "https://app.example.com:8443"},
             Row{"shell://localhost?dir=/x", "https://app.example.com/desktop",
                 "asset not found: ", "https://app.example.com"},
         }) {
        const bridge::SchemeResponse answer =
            answerAssetRequest(row.request, *url::Url::parse(row.page));
        EXPECT_EQ(answer.status, 500) << row.request;
        EXPECT_EQ(answer.reasonPhrase, "Internal Server Error") << row.request;
        EXPECT_EQ(answer.headers, (std::vector<std::pair<std::string, std::string>>{
                                      {"Content-Type", "text/plain"},
                                      {"Access-Control-Allow-Origin", row.allowedOrigin}}))
            << row.request;
        EXPECT_EQ(std::string(answer.body.begin(), answer.body.end()), row.body) << row.request;
    }
}

}  // namespace
}  // namespace halvardine::desktop
