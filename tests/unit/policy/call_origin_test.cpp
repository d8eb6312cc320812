/*
 * Checks how classifyOrigin sorts a page address into local or remote, given the frontend's
 * address and the table of custom schemes. The first test compares pairs of addresses, the second
 * leaves the frontend out, and the third registers a scheme between two calls. The addresses are
 * parsed by a helper that throws on bad text, so a mistyped row fails instead of testing an empty
 * result.
 */
#include "policy/call_origin.hpp"

#include <gtest/gtest.h>

namespace halvardine::policy {
namespace {

url::Url url(const char* text) {
    auto parsed = url::Url::parse(text);
    if (!parsed) {
        throw std::invalid_argument(text);
    }
    return *parsed;
}

bool isLocal(const CallOrigin& origin) {
    return std::holds_alternative<LocalOrigin>(origin);
}

TEST(ClassifyOrigin, ComparesSchemeHostAndPortWithTheFrontend) {
    const CustomSchemeTable noSchemes;
    struct Row {
        const char* frontend;
        const char* page;
        bool local;
    };
    // Path, query and fragment do not count, an explicit 443 equals the https default, and host
    // letters are compared without case. The shell scheme is local only with the host localhost,
    // whatever its port.
    for (const Row& row : {
             Row{"https://app.example.com/desktop", "https://app.example.com/desktop", true},
             Row{"https://app.example.com/desktop", "https://app.example.com/other?q#f", true},
             Row{"https://app.example.com/desktop", "https://app.example.com:443/desktop", true},
             Row{"https://app.example.com/desktop", "https://APP.example.com/desktop", true},
             Row{"https://app.example.com/desktop", "http://app.example.com/desktop", false},
             Row{"https://app.example.com/desktop", "https://app.example.com:8443/desktop", false},
             Row{"https://app.example.com/desktop", "https://www.example.com/desktop", false},
             Row{"https://app.example.com/desktop", "https://example.com/desktop", false},
             Row{"https://app.example.com/desktop", "shell://localhost/x", true},
             Row{"https://app.example.com/desktop", "shell://localhost:99/x", true},
             Row{"https://app.example.com/desktop", "shell://elsewhere/x", false},
             Row{"https://app.example.com/desktop", "about:blank", false},
             Row{"http://127.0.0.1:8080/desktop", "http://127.0.0.1:8080/x", true},
             Row{"http://127.0.0.1:8080/desktop", "http://127.0.0.1/x", false},
             // An address without a hierarchical path cannot serve as a base, so it
             // matches nothing, not even itself.
             Row{"about:blank", "about:blank", false},
             Row{"data:text/html,hi", "data:text/html,hi", false},
         }) {
        const url::Url page = url(row.page);
        const CallOrigin origin = classifyOrigin(page, url(row.frontend), noSchemes);
        EXPECT_EQ(isLocal(origin), row.local) << row.page << " against " << row.frontend;
        if (!row.local) {
            // A remote origin has to carry the page's own address, since the grant tables match
            // their patterns against it.
            EXPECT_EQ(origin, CallOrigin(RemoteOrigin{page})) << row.page;
        }
    }
}

TEST(ClassifyOrigin, WithoutFrontendOnlyTheAssetAddressIsLocal) {
    const CustomSchemeTable noSchemes;
    EXPECT_TRUE(isLocal(classifyOrigin(url("shell://localhost/index.html"), {}, noSchemes)));
    EXPECT_FALSE(isLocal(classifyOrigin(url("https://app.example.com/"), {}, noSchemes)));
}

TEST(ClassifyOrigin, RegisteredCustomSchemesAreLocal) {
    CustomSchemeTable schemes;
    const auto frontend = url("https://app.example.com/desktop");
    // The same address is classified before and after the scheme is added, so only the
    // registration can change the answer. The last check uses "report", which is one letter short,
    // to show that the whole scheme name must match.
    EXPECT_FALSE(isLocal(classifyOrigin(url("reports://anything/x"), frontend, schemes)));
    schemes.add("reports");
    EXPECT_TRUE(isLocal(classifyOrigin(url("reports://anything/x"), frontend, schemes)));
    EXPECT_FALSE(isLocal(classifyOrigin(url("report://anything/x"), frontend, schemes)));
}

}  // namespace
}  // namespace halvardine::policy
