/*
 * Follows a page's message from the relay's raw text to its outcome, and an answer back to the
 * text sent to the page. readRelayedMessage splits off the frame's address and the invoke key, and
 * readScriptMessage then turns the rest into a call record, a refused call, a console script or a
 * dropped message. In the other direction, answerReply writes the callback id and the JSON text.
 * Much of the coverage is about order: which of several faults is reported, and which of several
 * members of one name counts.
 */
#include "bridge/message_protocol.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge/command_key.hpp"
#include "bridge/json_grammar.hpp"

namespace halvardine::bridge {
namespace {

using nlohmann::json;

constexpr std::string_view kPage = "https://app.example.com/desktop";

// A message that reads without fault, which the tests then change in one place at a time. Its ids
// are the two ends of the unsigned 32-bit range, 4294967295 and 0, and its unknown member must be
// passed over.
json validMessage() {
    return {{"cmd", "plugin:webview|print"},
            {"callback", 4294967295u},
            {"error", 0},
            {"payload", {{"value", 1}}},
            {"options", {{"headers", {{"X-One", "1"}}}, {"customProtocolIpcBlocked", true}}},
            {"ignored", "extra member"}};
}

constexpr std::string_view kRelayKey = "01234567890123456789";

// Stands in for the relay by supplying the frame's address and key beside the text. The
// LastParsedUrl is new for each call, so no address parsed for one case carries over to the next.
ScriptMessageOutcome read(std::string text, std::string_view frameUrl = kPage) {
    url::LastParsedUrl frames;
    return readScriptMessage({.text = std::move(text),
                              .frameUrl = std::string(frameUrl),
                              .invokeKey = std::string(kRelayKey)},
                             frames);
}

// The description a console.error script shows, or nothing for other outcomes.
std::optional<std::string> consoleError(const ScriptMessageOutcome& outcome) {
    // Nothing comes back for a record, a refusal or a drop, so comparing with a description also
    // checks the kind of outcome.
    const auto* evaluate = std::get_if<EvaluateScript>(&outcome);
    if (evaluate == nullptr || !evaluate->script.starts_with("console.error(") ||
        !evaluate->script.ends_with(")")) {
        return std::nullopt;
    }
    // The prefix `console.error(` is 14 characters and the closing parenthesis 1, hence 14 and
    // size - 15. Parsing what lies between as JSON also proves that the description was quoted and
    // escaped properly, as a bare word would throw here.
    const std::string argument = evaluate->script.substr(14, evaluate->script.size() - 15);
    return json::parse(argument).get<std::string>();
}

TEST(ScriptMessage, BuildsTheCallRecordWithTheKeyTheRelayAdded) {
    json message = validMessage();
    // A key in the page's own text is not the call's key: only the relay's counts.
    message["__SHELL_INVOKE_KEY__"] = "a key the page made up";
    // White space after the value is allowed and must not end up in the record.
    const auto outcome = read(message.dump() + " \n\t");
    ASSERT_TRUE(std::holds_alternative<CallRecord>(outcome));
    const auto& record = std::get<CallRecord>(outcome);
    EXPECT_EQ(record.commandKey, "plugin:webview|print");
    EXPECT_EQ(record.successCallback, 4294967295u);
    EXPECT_EQ(record.errorCallback, 0u);
    EXPECT_EQ(record.pageUrl.href(), kPage);
    // The body is the payload's own text, not a parsed value, so the comparison is sensitive to
    // spacing; dump() writes none.
    EXPECT_EQ(record.body, CallBody{JsonText{R"({"value":1})"}});
    // Sent as `X-One` and looked up as `x-one`: header names match whatever their case.
    EXPECT_EQ(record.headers.get("x-one"), "1");
    EXPECT_EQ(record.invokeKey, kRelayKey);
}

TEST(ScriptMessage, TheRelaysTextSplitsAtItsFirstTwoLineBreaks) {
    // No expected message means the text had fewer than two line breaks. Two breaks and nothing
    // else still make a message, with all three parts empty.
    struct Case {
        std::string_view posted;
        std::optional<ScriptMessage> expected;
    };
    const Case cases[] = {
        {"https://a.test/\nKEY\n{\"cmd\":\"x\"}",
         ScriptMessage{
             .text = "{\"cmd\":\"x\"}", .frameUrl = "https://a.test/", .invokeKey = "KEY"}},
        // The page's text may hold line breaks of its own; they stay in it.
        {"https://a.test/\nKEY\n{\n}\n",
         ScriptMessage{.text = "{\n}\n", .frameUrl = "https://a.test/", .invokeKey = "KEY"}},
        {"\n\n", ScriptMessage{}},
        {"https://a.test/\nKEY", std::nullopt},
        {"no line break at all", std::nullopt},
    };
    for (const auto& [posted, expected] : cases) {
        const auto message = readRelayedMessage(posted);
        // Fatal, because the comparisons below dereference the message whenever one is expected.
        ASSERT_EQ(message.has_value(), expected.has_value()) << posted;
        if (expected) {
            EXPECT_EQ(message->text, expected->text);
            EXPECT_EQ(message->frameUrl, expected->frameUrl);
            EXPECT_EQ(message->invokeKey, expected->invokeKey);
            EXPECT_FALSE(message->overLimit);
        }
    }
    // A text over the limit is not copied: the message says so instead, and reads as one
    // over the limit.
    const std::string posted =
        "https://a.test/\nKEY\n" + std::string(kMaxMessageUtf8Bytes + 1, ' ');
    // The text is one byte over the limit; the address and key in front of it are not part of that
    // count.
    const auto over = readRelayedMessage(posted);
    ASSERT_TRUE(over);
    EXPECT_TRUE(over->overLimit);
    EXPECT_TRUE(over->text.empty());
    EXPECT_EQ(over->frameUrl, "https://a.test/");
    url::LastParsedUrl frames;
    // The flag has to be looked at before the text: the text is empty here, and empty text on its
    // own would be reported as JSON that ends at byte 0.
    EXPECT_EQ(consoleError(readScriptMessage(*over, frames)),
              "message is larger than the limit of 16777216 bytes");
}

TEST(ScriptMessage, OptionsMayBeAbsentOrNullAndPayloadAnyValue) {
    // Null, an empty object and an empty set of headers all come out as a call without headers;
    // leaving the member out is tried after the loop.
    for (const json& options :
         {json(nullptr), json::object(), json({{"headers", json::object()}})}) {
        json message = validMessage();
        message["options"] = options;
        message["payload"] = nullptr;
        const auto outcome = read(message.dump());
        ASSERT_TRUE(std::holds_alternative<CallRecord>(outcome)) << options;
        EXPECT_TRUE(std::get<CallRecord>(outcome).headers.empty());
        // A null payload is kept as the text `null`, which is also what a message without a
        // payload gets.
        EXPECT_EQ(std::get<CallRecord>(outcome).body, CallBody{JsonText{"null"}});
    }
    json message = validMessage();
    message.erase("options");
    EXPECT_TRUE(std::holds_alternative<CallRecord>(read(message.dump())));
}

// The names must differ, X-0, X-1 and so on, because a repeated name counts as one header and
// would never reach the limit.
json manyHeaders(std::size_t count) {
    json headers = json::object();
    for (std::size_t i = 0; i < count; ++i) {
        headers["X-" + std::to_string(i)] = "v";
    }
    return headers;
}

TEST(ScriptMessage, TheMostHeadersAllowedAreRead) {
    json message = validMessage();
    // Only the headers are replaced, so the blocked flag from validMessage stays in the options.
    // Exactly the limit is accepted here; one more is refused in the test below.
    message["options"]["headers"] = manyHeaders(kMaxCallHeaders);
    const auto outcome = read(message.dump());
    ASSERT_TRUE(std::holds_alternative<CallRecord>(outcome));
    EXPECT_EQ(std::get<CallRecord>(outcome).headers.size(), kMaxCallHeaders);
}

TEST(ScriptMessage, UnreadableMessagesGoToThePageConsole) {
    struct Case {
        std::string what;
        std::string text;
        std::string descriptionStart;
    };
    // Builds from a new valid message each time, so the changed member is the only thing wrong
    // with it.
    const auto with = [](const char* member, json value) {
        json message = validMessage();
        message[member] = std::move(value);
        return message.dump();
    };
    const auto without = [](const char* member) {
        json message = validMessage();
        message.erase(member);
        return message.dump();
    };
    // The JSON is checked before its members, so `{} x` is reported for its trailing text and not
    // for the missing `cmd`. In the nesting case, 44 bytes precede the first array and the object
    // itself is level 1, so level 65537 is the 65536th bracket, at byte 44 + 65535 = 65579. A bad
    // header name is quoted when short, but one of 70000 + 2 bytes is described by its length
    // alone.
    const std::vector<Case> cases = {
        {"trailing garbage", "{} x", "invalid JSON at byte 3: text after the value"},
        {"two values", "{}{}", "invalid JSON at byte 2: text after the value"},
        {"empty text", "", "invalid JSON at byte 0: unexpected end of the text"},
        {"nested too deep",
         R"({"cmd":"c","callback":1,"error":2,"payload":)" + std::string(kMaxJsonDepth, '[') +
             std::string(kMaxJsonDepth, ']') + "}",
         "invalid JSON at byte 65579: arrays and objects nested deeper than 65536 levels"},
        {"not an object", "[1]", "invalid type: expected a JSON object"},
        {"cmd missing", without("cmd"), "missing field `cmd`"},
        {"cmd a number", with("cmd", 1), "invalid type for `cmd`"},
        {"callback negative", with("callback", -1), "invalid type for `callback`"},
        {"callback too large", with("callback", 4294967296u), "invalid type for `callback`"},
        {"callback fractional", with("callback", 1.5), "invalid type for `callback`"},
        {"error as text", with("error", "1"), "invalid type for `error`"},
        {"options a number", with("options", 5), "invalid type for `options`"},
        {"headers an array", with("options", {{"headers", json::array({"a", "b"})}}),
         "invalid type for `options.headers`"},
        {"header value a number", with("options", {{"headers", {{"a", 1}}}}),
         "invalid value for header \"a\""},
        {"header name not a token", with("options", {{"headers", {{"a b", "1"}}}}),
         "invalid header name \"a b\""},
        {"long header name not a token",
         with("options", {{"headers", {{std::string(70000, 'a') + " b", "1"}}}}),
         "invalid header name (a name of 70002 bytes) in `options.headers`"},
        {"header value with a line break", with("options", {{"headers", {{"a", "1\r\nb: 2"}}}}),
         "invalid value for header \"a\""},
        {"blocked flag as text", with("options", {{"customProtocolIpcBlocked", "yes"}}),
         "invalid type for `options.customProtocolIpcBlocked`"},
        {"one header too many", with("options", {{"headers", manyHeaders(kMaxCallHeaders + 1)}}),
         "too many headers in `options.headers`: at most 128"},
        {"text over the limit",
         R"({"cmd":"c","callback":1,"error":2,"payload":")" +
             std::string(kMaxMessageUtf8Bytes, 'x') + "\"}",
         "message is larger than the limit of 16777216 bytes"},
    };
    for (const Case& c : cases) {
        const auto description = consoleError(read(c.text));
        ASSERT_TRUE(description) << c.what;
        // Only the start is compared here; the test on the order of members checks whole
        // descriptions.
        EXPECT_TRUE(description->starts_with(c.descriptionStart)) << c.what << ": " << *description;
    }
}

TEST(ScriptMessage, ACommandKeyLongerThanTheBoundIsRefusedToItsErrorCallback) {
    json message = validMessage();
    message["error"] = 9;
    // The longest key allowed still makes an ordinary call, so the bound is inclusive.
    message["cmd"] = std::string(kMaxCommandKeyBytes, 'k');
    const auto longest = read(message.dump());
    ASSERT_TRUE(std::holds_alternative<CallRecord>(longest));
    EXPECT_EQ(std::get<CallRecord>(longest).commandKey, message["cmd"]);

    message["cmd"] = std::string(kMaxCommandKeyBytes + 1, 'k');
    const auto refused = read(message.dump());
    // The ids of this message are readable, so the refusal can go to the caller's own error
    // callback, 9, instead of the console.
    ASSERT_TRUE(std::holds_alternative<RefusedCall>(refused));
    EXPECT_EQ(std::get<RefusedCall>(refused).errorCallback, 9u);
    EXPECT_EQ(std::get<RefusedCall>(refused).error,
              "command key is longer than the limit of 1024 bytes");
    // The message is read in its fixed order all the same: a later member that fails
    // still gives its own description, and a frame without an address still drops it.
    message["error"] = -1;
    // The key is still too long here. With `error` unreadable there is no callback to refuse to,
    // so the console gets the fault of that member instead.
    EXPECT_EQ(consoleError(read(message.dump())),
              "invalid type for `error`: expected an unsigned 32-bit integer");
    // A valid id again, so that the empty frame address is the only reason for the drop.
    message["error"] = 9;
    EXPECT_TRUE(std::holds_alternative<DroppedMessage>(read(message.dump(), "")));
    // The bound is on the key as the page meant it, whatever the escapes it was written in.
    const auto escaped = [](std::size_t count) {
        // Writes each `k` as a six-byte escape: the longest key takes 6144 bytes in the message
        // but counts as 1024, so the length must be measured after unescaping.
        std::string key;
        for (std::size_t i = 0; i < count; ++i) {
            key += "\\u006b";
        }
        return R"({"cmd":")" + key + R"(","callback":1,"error":2})";
    };
    const auto escapedLongest = read(escaped(kMaxCommandKeyBytes));
    ASSERT_TRUE(std::holds_alternative<CallRecord>(escapedLongest));
    EXPECT_EQ(std::get<CallRecord>(escapedLongest).commandKey,
              std::string(kMaxCommandKeyBytes, 'k'));
    EXPECT_TRUE(std::holds_alternative<RefusedCall>(read(escaped(kMaxCommandKeyBytes + 1))));
}

// Each member is read as the page's JSON.parse reads it: the last of a name counts, a
// name may be written with escapes, and the payload is carried as the page wrote it.
TEST(ScriptMessage, MembersAreReadAsJsonParseReadsThem) {
    // `payload` is the expected text, with `null` for a message that has none; cases that leave
    // out `headers` expect an empty list.
    struct Case {
        std::string what;
        std::string text;
        std::string commandKey;
        std::string payload;
        std::vector<HeaderMap::Entry> headers;
    };
    // The two ids are required, so they are spliced into each case to let the member under test
    // decide the result.
    const std::string ids = R"("callback":1,"error":2)";
    // In the header case the last `headers` object replaces both earlier ones, even the 5, which
    // would be a type fault if it counted. Within it, the last `b` wins over the first. In byte
    // order the names are then `B`, `a`, `b`, so `b` comes after `B` and sets the value of the one
    // header they share. A lone surrogate becomes U+FFFD in the command key and header values, but
    // stays as its escape in the payload.
    const std::vector<Case> cases = {
        {"the last cmd counts", R"({"cmd":5,"cmd":"b",)" + ids + "}", "b", "null"},
        {"escaped names", R"({"\u0063md":"a",)" + ids + R"(,"p\u0061yload":[1]})", "a", "[1]"},
        {"the payload as written, without the space around it",
         R"({"cmd":"a",)" + ids + R"(,"payload" :  { "x" : [ 1 , 2 ] }  })", "a",
         R"({ "x" : [ 1 , 2 ] })"},
        {"a payload of text", R"({"cmd":"a",)" + ids + R"(,"payload":"a\"b" })", "a", R"("a\"b")"},
        {"a __proto__ member and big numbers stay in the text",
         R"({"cmd":"a",)" + ids +
             R"(,"payload":{"__proto__":{"n":18446744073709551616},"m":1e400}})",
         "a", R"({"__proto__":{"n":18446744073709551616},"m":1e400})"},
        {"half of an emoji in the payload and the command",
         R"({"cmd":"a\ud83d",)" + ids + R"(,"payload":"\ud83d"})", "a\xef\xbf\xbd", R"("\ud83d")"},
        {"a byte-order mark first", "\xEF\xBB\xBF{\"cmd\":\"a\"," + ids + "}", "a", "null"},
        {"the last of a header name counts, and names are ordered by their bytes",
         R"({"cmd":"a",)" + ids +
             R"(,"options":{"headers":{"b":"1","B":"2","a":"3","b":"4"},"headers":5,)"
             R"("headers":{"b":"1","B":"2","a":"3","b":"\u00e9\ud800"}}})",
         "a",
         "null",
         {{"a", "3"}, {"b", "\xc3\xa9\xef\xbf\xbd"}}},
    };
    for (const Case& c : cases) {
        const auto outcome = read(c.text);
        // If a case fails, the console description, where there is one, says why.
        ASSERT_TRUE(std::holds_alternative<CallRecord>(outcome))
            << c.what << ": " << consoleError(outcome).value_or("");
        const auto& record = std::get<CallRecord>(outcome);
        EXPECT_EQ(record.commandKey, c.commandKey) << c.what;
        EXPECT_EQ(record.body, CallBody{JsonText{c.payload}}) << c.what;
        EXPECT_EQ(record.headers.entries(), c.headers) << c.what;
    }
}

TEST(ScriptMessage, TheMessageFailsAtItsFirstProblemInTheOrderOfItsMembers) {
    struct Case {
        std::string what;
        std::string text;
        std::string description;
    };
    // The given members follow three valid ones, so a second `callback` or `error` among them is
    // the one that counts. At least one member is needed, because the text before it ends in a
    // comma.
    const auto message = [](std::string_view members) {
        return R"({"cmd":"c","callback":1,"error":2,)" + std::string(members) + "}";
    };
    // One more `X-A` than the limit allows. Counting entries as written would report too many
    // headers; the expected complaint about `b` shows that repeats are folded together before the
    // count.
    std::string repeated;
    for (std::size_t i = 0; i <= kMaxCallHeaders; ++i) {
        repeated += R"("X-A":"1",)";
    }
    // Ids must be written as plain digits: `1e2` is refused although it equals 100, and so is
    // `-0`. The order of reading is fixed and does not follow the text: `cmd` is reported although
    // a bad `callback` stands before it, the blocked flag comes before the headers, and header `a`
    // comes before `b b`, which is written first.
    const std::vector<Case> cases = {
        {"the last callback counts", message(R"("callback":"1","payload":0)"),
         "invalid type for `callback`: expected an unsigned 32-bit integer"},
        {"an id as JSON.stringify writes 1e20", message(R"("error":100000000000000000000)"),
         "invalid type for `error`: expected an unsigned 32-bit integer"},
        {"an id with an exponent", message(R"("error":1e2)"),
         "invalid type for `error`: expected an unsigned 32-bit integer"},
        {"an id of minus zero", message(R"("callback":-0)"),
         "invalid type for `callback`: expected an unsigned 32-bit integer"},
        {"cmd before callback", R"({"callback":"x","cmd":1,"error":2})",
         "invalid type for `cmd`: expected a string"},
        {"the first failing header by the order of names",
         message(R"("options":{"headers":{"b b":"1","a":1}})"),
         "invalid value for header \"a\" in `options.headers`: expected a string"},
        {"an escaped line break in a header value",
         message(R"("options":{"headers":{"a":"1\r\nb: 2"}})"),
         "invalid value for header \"a\" in `options.headers`: expected a string"},
        {"the blocked flag before the headers",
         message(R"("options":{"headers":5,"customProtocolIpcBlocked":0})"),
         "invalid type for `options.customProtocolIpcBlocked`: expected a boolean"},
        {"a name given more often than the most headers is one header",
         message(R"("options":{"headers":{)" + repeated + R"("b":5}})"),
         "invalid value for header \"b\" in `options.headers`: expected a string"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(consoleError(read(c.text)), c.description) << c.what;
    }
}

TEST(ScriptMessage, MessagesFromFramesWithoutAnAbsoluteUrlAreDropped) {
    // Empty, relative and scheme-relative addresses have no scheme of their own, so none parses
    // without a base. The message itself is valid, which leaves the address as the only cause of
    // the drop.
    for (const char* frameUrl : {"", "desktop/index.html", "//app.example.com/"}) {
        EXPECT_TRUE(std::holds_alternative<DroppedMessage>(read(validMessage().dump(), frameUrl)))
            << frameUrl;
    }
}

TEST(AnswerReply, NamesTheCallbackAndCarriesTheAnswerAsJsonText) {
    struct Case {
        Answer answer;
        std::string expected;
    };
    // A little over one MiB of text, enough to show that the reply is neither cut nor split.
    const std::string large = "[\"" + std::string(1 << 20, 'a') + "\"]";
    // The reply is the chosen callback's id, one space and the JSON text: 5 for success, 6 for an
    // error. Raw bytes are written as an array of numbers, so 0, 7 and 255 become `[0,7,255]` and
    // no bytes become `[]`.
    const std::vector<Case> cases{
        {OkJson{"{\"a\":1}"}, "5 {\"a\":1}"},
        // Read with JSON.parse, a "__proto__" member stays a member, and size is no matter.
        {OkJson{"{\"__proto__\":{\"x\":1}}"}, "5 {\"__proto__\":{\"x\":1}}"},
        {OkJson{large}, "5 " + large},
        {OkRaw{{0, 7, 255}}, "5 [0,7,255]"},
        {OkRaw{}, "5 []"},
        {errorMessage("Command x not allowed by ACL"), "6 \"Command x not allowed by ACL\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answerReply(c.answer, 5, 6), c.expected);
    }
    // Text that is not UTF-8 has no JSON form: the page is told why instead.
    const std::string reply = answerReply(ErrorJson{json("\xff")}, 1, 4294967295u);
    // nlohmann::json holds the byte FF without complaint and throws only when asked to write it
    // out. The exception's text then takes the answer's place as a quoted JSON string, under the
    // error id. Only its start is compared, as the rest is the library's wording.
    EXPECT_TRUE(reply.starts_with("4294967295 \"[json.exception.type_error")) << reply;
}

}  // namespace
}  // namespace halvardine::bridge
