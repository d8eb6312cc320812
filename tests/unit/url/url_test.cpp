#include "url/url.hpp"

#include <gtest/gtest.h>

namespace halvardine::url {
namespace {

TEST(Url, NormalisesSchemeHostAndDefaultPort) {
    const auto url = Url::parse("HTTPS://App.Example.COM:443/desktop?x=1#y");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "https");
    EXPECT_EQ(url->host(), "app.example.com");
    EXPECT_FALSE(url->port());
    EXPECT_EQ(url->path(), "/desktop");
    EXPECT_EQ(url->origin(), "https://app.example.com");
    EXPECT_TRUE(url->hasHierarchicalPath());
}

TEST(Url, KeepsPortsThatAreNotTheDefault) {
    const auto url = Url::parse("http://127.0.0.1:8080/desktop");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->port(), 8080);
    EXPECT_EQ(url->origin(), "http://127.0.0.1:8080");
}

TEST(Url, RejectsRelativeAndMalformedText) {
    for (const char* text :
         {"", "index.html", "/desktop", "http://exa mple.com/", "http://h:99999/"}) {
        EXPECT_FALSE(Url::parse(text)) << text;
    }
}

TEST(Url, OpaquePathsAreNotHierarchical) {
    for (const char* text : {"about:blank", "data:text/html,hi", "mailto:a@b.c"}) {
        const auto url = Url::parse(text);
        ASSERT_TRUE(url) << text;
        EXPECT_FALSE(url->hasHierarchicalPath()) << text;
        EXPECT_FALSE(url->resolve("x")) << text;
    }
}

// WebKit leaves these characters unescaped in a page's address, and the shell must
// read the address it is handed exactly as the page's own URL type does.
TEST(Url, KeepsWhatWebEnginesLeaveUnescapedInQueryAndFragment) {
    const auto url = Url::parse("https://app.example.com/desktop?tab=a|b&r=[1]^`{x}#/r/{id}|[2]^");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->href(), "https://app.example.com/desktop?tab=a|b&r=[1]^`{x}#/r/{id}|[2]^");
    EXPECT_EQ(url->query(), "tab=a|b&r=[1]^`{x}");
    EXPECT_EQ(url->fragment(), "/r/{id}|[2]^");
    EXPECT_EQ(url->origin(), "https://app.example.com");
}

TEST(Url, OriginsOfOpaqueSchemesAreNull) {
    for (const char* text : {"about:blank", "file:///tmp/x", "shell://localhost/a"}) {
        EXPECT_EQ(Url::parse(text)->origin(), "null") << text;
    }
    EXPECT_EQ(Url::parse("blob:https://a.example:8443/id")->origin(), "https://a.example:8443");
}

// A web view keeps the last address its calls named; whatever the order of texts,
// each answer is the parser's own for that text, rejections included.
TEST(LastParsedUrl, AnswersWhatTheParserAnswersForEachText) {
    LastParsedUrl last;
    for (const char* text :
         {"", "https://a.example", "https://a.example", "https://b.example:8443", "not a url",
          "not a url", "https://a.example", "", "HTTPS://A.example"}) {
        const auto& url = last.parse(text);
        const auto expected = Url::parse(text);
        ASSERT_EQ(url.has_value(), expected.has_value()) << text;
        if (expected) {
            EXPECT_EQ(url->href(), expected->href()) << text;
        }
    }
}

}  // namespace
}  // namespace halvardine::url
