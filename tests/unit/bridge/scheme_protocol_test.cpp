/*
 * Exercises both directions of the scheme protocol: a SchemeRequest becomes either a CallRecord or
 * a finished SchemeResponse that refuses it, and an Answer becomes a SchemeResponse. The refusal
 * tests start from validRequest(), break it and compare the exact message, which also pins the
 * order of the checks. readSchemeHeaders and readSchemeBody are also run as two separate steps,
 * with a PendingBody carried from the first to the second. The remaining tests cover the body's
 * form by content type, the decoding of the path into a command key, and content type parsing.
 */
#include "bridge/scheme_protocol.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "bridge/command_key.hpp"
#include "bridge/json_grammar.hpp"

namespace halvardine::bridge {
namespace {

using nlohmann::json;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Copies by the view's length, so a zero byte in the middle is kept.
Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

std::string repeat(std::string_view text, std::size_t times) {
    std::string repeated;
    for (std::size_t i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

// A request that the protocol accepts; each case breaks one thing in it.
SchemeRequest validRequest() {
    SchemeRequest request{.method = "POST", .path = "/plugin%3Awindow%7Cstart_dragging"};
    request.headers.set("Content-Type", "application/json");
    request.headers.set("Shell-Invoke-Key", "01234567890123456789");
    request.headers.set("Origin", "https://app.example.com");
    // The largest 32-bit value must pass; the refusal table sends 4294967296, one more.
    request.headers.set("Shell-Callback", "4294967295");
    request.headers.set("Shell-Error", "7");
    request.body = bytes(R"({"value":1})");
    return request;
}

SchemeResponse responseOf(SchemeOutcome outcome) {
    // On a CallRecord this notes a failure and returns an empty response instead of throwing, so
    // the calling test carries on.
    EXPECT_TRUE(std::holds_alternative<SchemeResponse>(outcome));
    return std::holds_alternative<SchemeResponse>(outcome) ? std::get<SchemeResponse>(outcome)
                                                           : SchemeResponse{};
}

CallRecord recordOf(SchemeRequest request) {
    auto outcome = readSchemeRequest(std::move(request), WebViewState::Alive);
    // A refusal is logged with its text first, because the std::get below then throws
    // std::bad_variant_access and ends the test.
    if (auto* response = std::get_if<SchemeResponse>(&outcome)) {
        ADD_FAILURE() << "refused: " << std::string(response->body.begin(), response->body.end());
    }
    return std::get<CallRecord>(std::move(outcome));
}

// These come last in a response, in this order. Header lists are compared as ordered vectors, so
// withCors has to append them.
const HeaderList kCorsHeaders = {{"Access-Control-Allow-Origin", "*"},
                                 {"Access-Control-Expose-Headers", "Shell-Response"}};

HeaderList withCors(HeaderList headers) {
    headers.insert(headers.end(), kCorsHeaders.begin(), kCorsHeaders.end());
    return headers;
}

TEST(SchemeRequest, PreflightAndOtherMethodsAreAnsweredBeforeAnythingIsRead) {
    SchemeRequest preflight{.method = "OPTIONS", .path = "/anything"};
    // The web view is gone and the request has no headers, yet the preflight succeeds: the method
    // is looked at before either.
    auto response = responseOf(readSchemeRequest(preflight, WebViewState::Gone));
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers, withCors({{"Access-Control-Allow-Headers", "*"}}));
    EXPECT_TRUE(response.body.empty());

    // Lower-case post is refused as well, since the method is matched by case.
    for (const char* method : {"GET", "PUT", "post"}) {
        auto request = validRequest();
        request.method = method;
        response = responseOf(readSchemeRequest(request, WebViewState::Alive));
        EXPECT_EQ(response.status, 405) << method;
        EXPECT_EQ(response.headers, withCors({{"Content-Type", "text/plain"}})) << method;
        EXPECT_EQ(response.body, bytes("only POST and OPTIONS are allowed")) << method;
    }
}

// Where a request has several faults, the expected message shows which check runs first. The
// header count comes before the content type, followed by key, origin, callback, error and then
// the body limit. Moving a check changes which message a page gets.
TEST(SchemeRequest, RefusesUnreadableRequestsWithTheFirstFailingCheck) {
    struct Case {
        std::string_view what;
        std::function<void(SchemeRequest&)> change;
        std::string_view message;
        WebViewState webView = WebViewState::Alive;
    };
    const auto set = [](const char* name, const char* value) {
        return [=](SchemeRequest& r) { r.headers.set(name, value); };
    };
    // Drops the valid headers and sets just the given ones. The vector is captured by copy because
    // the returned function runs later, when the parameter is gone.
    const auto only = [](std::vector<std::pair<const char*, const char*>> headers) {
        return [=](SchemeRequest& r) {
            r.headers = {};
            for (const auto& [name, value] : headers) {
                r.headers.set(name, value);
            }
        };
    };
    const std::vector<Case> cases = {
        {"web view gone", [](SchemeRequest&) {}, "failed to acquire webview reference",
         WebViewState::Gone},
        {"one header too many, before anything else is read",
         [](SchemeRequest& r) {
             r.headers.set("Content-Type", "json");
             // The index starts at the current count and runs through kMaxCallHeaders, so the
             // request ends one over the limit: from 5 headers, X-5 to X-128 make 129. The bad
             // content type set above must not be the fault reported.
             for (std::size_t i = r.headers.size(); i <= kMaxCallHeaders; ++i) {
                 r.headers.set("X-" + std::to_string(i), "v");
             }
         },
         "too many headers: at most 128 are read"},
        {"unparsable content type, nothing else", only({{"Content-Type", "json"}}),
         "unknown content type"},
        {"content type parameter without value", set("Content-Type", "application/json; charset"),
         "unknown content type"},
        {"key missing before origin", only({{"Content-Type", "application/json"}}),
         "missing Shell-Invoke-Key header"},
        {"key not text", set("Shell-Invoke-Key", "k\xc3\xa9y"),
         "Shell invoke key header value must be a string"},
        {"origin missing", only({{"Shell-Invoke-Key", "k"}}), "missing Origin header"},
        {"origin not text", set("Origin", "https://\x01"), "Origin header value must be a string"},
        {"origin opaque", set("Origin", "null"), "Origin header is not a valid URL"},
        {"callback missing", only({{"Shell-Invoke-Key", "k"}, {"Origin", "https://a.b"}}),
         "missing Shell-Callback header"},
        {"callback not text", set("Shell-Callback", "1\x7f"),
         "Shell callback header value must be a string"},
        {"callback too large", set("Shell-Callback", "4294967296"),
         "Shell callback header value must be a numeric string"},
        {"callback negative", set("Shell-Callback", "-1"),
         "Shell callback header value must be a numeric string"},
        {"callback empty", set("Shell-Callback", ""),
         "Shell callback header value must be a numeric string"},
        {"callback with space", set("Shell-Callback", " 1"),
         "Shell callback header value must be a numeric string"},
        {"error missing",
         only({{"Shell-Invoke-Key", "k"}, {"Origin", "https://a.b"}, {"Shell-Callback", "1"}}),
         "missing Shell-Error header"},
        {"error not text", set("Shell-Error", "\xff"), "Shell error header value must be a string"},
        {"error not a number", set("Shell-Error", "0x1"),
         "Shell error header value must be a numeric string"},
        {"content type not served", set("Content-Type", "Text/HTML; charset=\"utf-8\""),
         "content type text/html; charset=\"utf-8\" is not implemented"},
        {"any content type", set("Content-Type", "*/*"), "content type */* is not implemented"},
        {"body over the limit, left unread",
         [](SchemeRequest& r) {
             // The empty body shows that the flag alone causes the refusal.
             r.body.clear();
             r.bodyOverLimit = true;
         },
         "request body is larger than the limit of 16777216 bytes"},
        {"a command key longer than the bound, decoded",
         [](SchemeRequest& r) { r.path = "/" + std::string(kMaxCommandKeyBytes + 1, 'x'); },
         "command key is longer than the limit of 1024 bytes"},
        {"a path too long for any key, before anything but the headers' count",
         [](SchemeRequest& r) {
             // An escape takes three characters for one byte, so 3 * 1024 = 3072 characters after
             // the slash is the most that could still decode to a permitted key; 3073 can be
             // refused by length alone. With the headers cleared, a later check would have
             // reported the missing key instead.
             r.path = "/" + std::string(3 * kMaxCommandKeyBytes + 1, '%');
             r.headers = {};
         },
         "command key is longer than the limit of 1024 bytes"},
        {"body over the limit comes after the headers",
         [](SchemeRequest& r) {
             r.bodyOverLimit = true;
             r.headers.set("Shell-Error", "x");
         },
         "Shell error header value must be a numeric string"},
    };
    for (const Case& c : cases) {
        auto request = validRequest();
        c.change(request);
        const auto response = responseOf(readSchemeRequest(request, c.webView));
        EXPECT_EQ(response.status, 500) << c.what;
        EXPECT_EQ(response.headers, withCors({{"Content-Type", "text/plain"}})) << c.what;
        EXPECT_EQ(std::string(response.body.begin(), response.body.end()), c.message) << c.what;
    }
}

TEST(SchemeRequest, LargeJsonBodiesAreLeftForTheBodyStepWithTheRestChecked) {
    auto request = validRequest();
    // The brackets and the digit make the body three bytes longer than kInlineParseBytes, which
    // puts it on the large side.
    request.body = bytes("[" + std::string(kInlineParseBytes, ' ') + "1]");
    url::LastParsedUrl origins;
    auto headers = readSchemeHeaders(request, WebViewState::Alive, origins);
    ASSERT_TRUE(std::holds_alternative<PendingBody>(headers));
    const auto& pending = std::get<PendingBody>(headers);
    EXPECT_TRUE(parsesLargeBody(pending));
    // The headers are already checked and stored although the body step is still to come.
    EXPECT_EQ(pending.record.invokeKey, "01234567890123456789");
    // Moves the pending value out, so the reference above must not be read after this line.
    auto outcome = readSchemeBody(std::get<PendingBody>(std::move(headers)));
    ASSERT_TRUE(std::holds_alternative<CallRecord>(outcome));
    // The white space inside the array is kept: the body is passed on as text, not written anew.
    EXPECT_EQ(std::get<CallRecord>(outcome).body,
              CallBody{JsonText{std::string(request.body.begin(), request.body.end())}});

    request.body = bytes("[1]");
    EXPECT_FALSE(parsesLargeBody(
        std::get<PendingBody>(readSchemeHeaders(request, WebViewState::Alive, origins))));
}

TEST(SchemeRequest, AJsonBodyThatIsNotOneValueIsRefusedWithThePlaceAndKindOfItsFault) {
    struct Case {
        std::string body;
        std::string message;
    };
    // Offsets count bytes from 0: the first text is 5 bytes long, so its missing value is at byte
    // 5. After 65536 spaces, [1,] opens at 65536 and its faulty closing bracket is at 65539. The
    // nesting case fails at 65536, the place of bracket number 65537. The messages repeat nothing
    // from the body, as the text with "a secret" shows.
    const std::vector<Case> cases = {
        {"{\"a\":", "invalid JSON at byte 5: unexpected end of the text"},
        {"[\"a\"] [\"a secret\"]", "invalid JSON at byte 6: text after the value"},
        {std::string(kInlineParseBytes, ' ') + "[1,]",
         "invalid JSON at byte 65539: expected a value"},
        {std::string(kMaxJsonDepth + 1, '['),
         "invalid JSON at byte 65536: arrays and objects "
         "nested deeper than 65536 levels"},
    };
    for (const Case& c : cases) {
        auto request = validRequest();
        request.body = bytes(c.body);
        const auto response = responseOf(readSchemeRequest(request, WebViewState::Alive));
        EXPECT_EQ(response.status, 500);
        EXPECT_EQ(std::string(response.body.begin(), response.body.end()), c.message);
    }
}

TEST(SchemeRequest, BuildsTheCallRecord) {
    const CallRecord record = recordOf(validRequest());
    EXPECT_EQ(record.commandKey, "plugin:window|start_dragging");
    EXPECT_EQ(record.successCallback, 4294967295u);
    EXPECT_EQ(record.errorCallback, 7u);
    EXPECT_EQ(record.pageUrl.origin(), "https://app.example.com");
    EXPECT_EQ(record.invokeKey, "01234567890123456789");
    EXPECT_EQ(record.body, CallBody{JsonText{R"({"value":1})"}});
    EXPECT_EQ(record.headers.entries(), validRequest().headers.entries());
}

TEST(SchemeRequest, ReadsTheBodyByContentType) {
    struct Case {
        std::optional<std::string> contentType;
        std::string body;
        CallBody expected;
    };
    // An empty JSON body stands for {}, while an empty octet stream stays empty. 1e400 does not
    // fit a double and 18446744073709551616 is 2^64, one past the unsigned 64-bit range, so both
    // would be damaged if the text were turned into such numbers. Without a content type the body
    // is taken as bytes and not checked as JSON. The same goes for a type with unreadable bytes,
    // whereas the plain text "json" is refused.
    const std::vector<Case> cases = {
        {"application/json", "", JsonText{"{}"}},
        {"application/json; charset=utf-8", "[1]", JsonText{"[1]"}},
        {" APPLICATION/JSON ", "\"x\"", JsonText{"\"x\""}},
        // The text as the page wrote it, past white space and a byte-order mark.
        {"application/json", "\xEF\xBB\xBF {\"a\": [1e400, 18446744073709551616]}\n",
         JsonText{R"({"a": [1e400, 18446744073709551616]})"}},
        // JSON.stringify of a string that holds half of an emoji.
        {"application/json", R"({"s":"\ud83d","__proto__":1})",
         JsonText{R"({"s":"\ud83d","__proto__":1})"}},
        {std::nullopt, "{not json", bytes("{not json")},
        {"application/octet-stream", "", Bytes{}},
        // Bytes outside printable ASCII make the header unreadable as a type.
        {"application/json\xc2\xa0", "{", bytes("{")},
    };
    const SchemeRequest valid = validRequest();
    for (const Case& c : cases) {
        auto request = valid;
        request.headers = {};
        // The headers are rebuilt without Content-Type because a case may need it absent, which is
        // read differently from an empty one.
        for (const auto& [name, value] : valid.headers.entries()) {
            if (name != "Content-Type") {
                request.headers.set(name, value);
            }
        }
        if (c.contentType) {
            request.headers.set("Content-Type", *c.contentType);
        }
        request.body = bytes(c.body);
        EXPECT_EQ(recordOf(request).body, c.expected) << c.contentType.value_or("(none)");
    }
}

TEST(SchemeRequest, CommandKeyIsThePercentDecodedPath) {
    struct Case {
        std::string path;
        std::string key;
    };
    // An empty path and a bare slash both give an empty key, which is accepted here. An escape
    // that is incomplete or not hexadecimal stays as written. Bytes that are not UTF-8 become
    // U+FFFD; the encoded surrogate ED A0 80 gives three, one per byte. The literal for %FF is
    // split because its last escape would otherwise swallow the b.
    for (const Case& c : {
             Case{"/", ""},
             Case{"", ""},
             Case{"/plugin%3a__SHELL_CHANNEL__%7Cfetch", "plugin:__SHELL_CHANNEL__|fetch"},
             Case{"/caf%C3%A9%20x", "caf\xc3\xa9 x"},
             Case{"/%zz%4", "%zz%4"},
             Case{"/a%FFb",
                  "a\xef\xbf\xbd"
                  "b"},
             // A truncated sequence is one replacement; an overlong form is two.
             Case{"/%E2%82x", "\xef\xbf\xbdx"},
             Case{"/%C0%AF", "\xef\xbf\xbd\xef\xbf\xbd"},
             Case{"/%ED%A0%80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
             Case{"/%F0%9F%98%80", "\xf0\x9f\x98\x80"},
             // The longest key, and the longest path that can decode to it.
             Case{"/" + std::string(kMaxCommandKeyBytes, 'k'),
                  std::string(kMaxCommandKeyBytes, 'k')},
             Case{"/" + repeat("%41", kMaxCommandKeyBytes), std::string(kMaxCommandKeyBytes, 'A')},
         }) {
        // The key is checked directly and through a whole request, so the length limits must also
        // let the longest key and path through.
        EXPECT_EQ(commandKeyFromPath(c.path), c.key) << c.path;
        auto request = validRequest();
        request.path = c.path;
        EXPECT_EQ(recordOf(request).commandKey, c.key) << c.path;
    }
}

TEST(SchemeResponse, CarriesEachAnswerWithItsKindAndTheAccessHeaders) {
    struct Case {
        Answer answer;
        std::string contentType;
        std::string outcome;
        std::string body;
    };
    // Errors also travel with status 200; shell-response tells them from successes. An error
    // message is sent as a JSON string, quotes included. The raw body is built with its length,
    // since a plain literal would end at the zero byte.
    const std::vector<Case> cases = {
        {OkJson{R"({"a":[1]})"}, "application/json", "ok", R"({"a":[1]})"},
        {OkRaw{Bytes{0x00, 0xff}}, "application/octet-stream", "ok", std::string("\x00\xff", 2)},
        {errorMessage("Command x not allowed by ACL"), "application/json", "error",
         R"("Command x not allowed by ACL")"},
        {ErrorJson{json({{"code", 3}})}, "application/json", "error", R"({"code":3})"},
    };
    for (const Case& c : cases) {
        const SchemeResponse response = schemeResponse(c.answer);
        EXPECT_EQ(response.status, 200) << c.body;
        // HTTP header names ignore case, so shell-response is the header that the expose list
        // names. Without that entry a script from another origin could not read the outcome.
        EXPECT_EQ(response.headers,
                  withCors({{"Content-Type", c.contentType}, {"shell-response", c.outcome}}))
            << c.body;
        EXPECT_EQ(response.body, bytes(c.body));
    }
}

TEST(ContentType, ParsesMediaTypesWithParameters) {
    EXPECT_TRUE(std::holds_alternative<JsonContent>(*readContentType("application/json;;")));
    EXPECT_TRUE(std::holds_alternative<JsonContent>(*readContentType("Application/JSON")));
    EXPECT_TRUE(std::holds_alternative<OctetStream>(*readContentType("APPLICATION/Octet-Stream")));
    // The quoted value holds a semicolon and an escaped quote; neither may end the parameter.
    EXPECT_TRUE(std::holds_alternative<JsonContent>(
        *readContentType("application/json ; a=\"x;\\\"y\" ;b=c")));
    // A missing header means octet stream, whereas an empty one is invalid, as the list below
    // shows.
    EXPECT_TRUE(std::holds_alternative<OctetStream>(*readContentType(std::nullopt)));
    // White space may stand before a semicolon, as above, but not before the equals sign, and a
    // parameter needs both a name and a value.
    for (const char* invalid : {"", "application", "application/", "/json", "application/json x",
                                "a/b; c=\"open", "a/b; =c", "a/b; c=", "a/b c/d", "a/b;c =d"}) {
        EXPECT_FALSE(readContentType(invalid)) << invalid;
    }
}

}  // namespace
}  // namespace halvardine::bridge
