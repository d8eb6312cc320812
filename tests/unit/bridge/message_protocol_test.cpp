#include "bridge/message_protocol.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge/command_key.hpp"

namespace halvardine::bridge {
namespace {

using nlohmann::json;

constexpr std::string_view kPage = "https://app.example.com/desktop";

json validMessage() {
    return {{"cmd", "plugin:webview|print"},
            {"callback", 4294967295u},
            {"error", 0},
            {"payload", {{"value", 1}}},
            {"options", {{"headers", {{"X-One", "1"}}}, {"customProtocolIpcBlocked", true}}},
            {"ignored", "extra member"}};
}

constexpr std::string_view kRelayKey = "01234567890123456789";

ScriptMessageOutcome read(std::string text, std::string_view frameUrl = kPage) {
    url::LastParsedUrl frames;
    return readScriptMessage({.text = std::move(text),
                              .frameUrl = std::string(frameUrl),
                              .invokeKey = std::string(kRelayKey)},
                             frames);
}

// The description a console.error script shows, or nothing for other outcomes.
std::optional<std::string> consoleError(const ScriptMessageOutcome& outcome) {
    const auto* evaluate = std::get_if<EvaluateScript>(&outcome);
    if (evaluate == nullptr || !evaluate->script.starts_with("console.error(") ||
        !evaluate->script.ends_with(")")) {
        return std::nullopt;
    }
    const std::string argument = evaluate->script.substr(14, evaluate->script.size() - 15);
    return json::parse(argument).get<std::string>();
}

TEST(ScriptMessage, BuildsTheCallRecordWithTheKeyTheRelayAdded) {
    json message = validMessage();
    // A key in the page's own text is not the call's key: only the relay's counts.
    message["__SHELL_INVOKE_KEY__"] = "a key the page made up";
    const auto outcome = read(message.dump() + " \n\t");
    ASSERT_TRUE(std::holds_alternative<CallRecord>(outcome));
    const auto& record = std::get<CallRecord>(outcome);
    EXPECT_EQ(record.commandKey, "plugin:webview|print");
    EXPECT_EQ(record.successCallback, 4294967295u);
    EXPECT_EQ(record.errorCallback, 0u);
    EXPECT_EQ(record.pageUrl.href(), kPage);
    EXPECT_EQ(std::get<json>(record.body), json({{"value", 1}}));
    EXPECT_EQ(record.headers.get("x-one"), "1");
    EXPECT_EQ(record.invokeKey, kRelayKey);
}

TEST(ScriptMessage, TheRelaysTextSplitsAtItsFirstTwoLineBreaks) {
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
    const std::string posted = "https://a.test/\nKEY\n" + std::string(kMaxMessageBytes + 1, ' ');
    const auto over = readRelayedMessage(posted);
    ASSERT_TRUE(over);
    EXPECT_TRUE(over->overLimit);
    EXPECT_TRUE(over->text.empty());
    EXPECT_EQ(over->frameUrl, "https://a.test/");
    url::LastParsedUrl frames;
    EXPECT_EQ(consoleError(readScriptMessage(*over, frames)),
              "message is larger than the limit of 16777216 bytes");
}

TEST(ScriptMessage, OptionsMayBeAbsentOrNullAndPayloadAnyValue) {
    for (const json& options :
         {json(nullptr), json::object(), json({{"headers", json::object()}})}) {
        json message = validMessage();
        message["options"] = options;
        message["payload"] = nullptr;
        const auto outcome = read(message.dump());
        ASSERT_TRUE(std::holds_alternative<CallRecord>(outcome)) << options;
        EXPECT_TRUE(std::get<CallRecord>(outcome).headers.empty());
        EXPECT_EQ(std::get<json>(std::get<CallRecord>(outcome).body), nullptr);
    }
    json message = validMessage();
    message.erase("options");
    EXPECT_TRUE(std::holds_alternative<CallRecord>(read(message.dump())));
}

json manyHeaders(std::size_t count) {
    json headers = json::object();
    for (std::size_t i = 0; i < count; ++i) {
        headers["X-" + std::to_string(i)] = "v";
    }
    return headers;
}

TEST(ScriptMessage, TheMostHeadersAllowedAreRead) {
    json message = validMessage();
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
    const std::vector<Case> cases = {
        {"trailing garbage", validMessage().dump() + " x", "[json.exception.parse_error"},
        {"two values", validMessage().dump() + "{}", "[json.exception.parse_error"},
        {"empty text", "", "[json.exception.parse_error"},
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
        {"header value with a line break", with("options", {{"headers", {{"a", "1\r\nb: 2"}}}}),
         "invalid value for header \"a\""},
        {"blocked flag as text", with("options", {{"customProtocolIpcBlocked", "yes"}}),
         "invalid type for `options.customProtocolIpcBlocked`"},
        {"one header too many", with("options", {{"headers", manyHeaders(kMaxCallHeaders + 1)}}),
         "too many headers in `options.headers`: at most 128"},
        {"text over the limit",
         R"({"cmd":"c","callback":1,"error":2,"payload":")" + std::string(kMaxMessageBytes, 'x') +
             "\"}",
         "message is larger than the limit of 16777216 bytes"},
    };
    for (const Case& c : cases) {
        const auto description = consoleError(read(c.text));
        ASSERT_TRUE(description) << c.what;
        EXPECT_TRUE(description->starts_with(c.descriptionStart)) << c.what << ": " << *description;
    }
}

TEST(ScriptMessage, ACommandKeyLongerThanTheBoundIsRefusedToItsErrorCallback) {
    json message = validMessage();
    message["error"] = 9;
    message["cmd"] = std::string(kMaxCommandKeyBytes, 'k');
    const auto longest = read(message.dump());
    ASSERT_TRUE(std::holds_alternative<CallRecord>(longest));
    EXPECT_EQ(std::get<CallRecord>(longest).commandKey, message["cmd"]);

    message["cmd"] = std::string(kMaxCommandKeyBytes + 1, 'k');
    const auto refused = read(message.dump());
    ASSERT_TRUE(std::holds_alternative<RefusedCall>(refused));
    EXPECT_EQ(std::get<RefusedCall>(refused).errorCallback, 9u);
    EXPECT_EQ(std::get<RefusedCall>(refused).error,
              "command key is longer than the limit of 1024 bytes");
    // The message is read in its fixed order all the same: a later member that fails
    // still gives its own description, and a frame without an address still drops it.
    message["error"] = -1;
    EXPECT_EQ(consoleError(read(message.dump())),
              "invalid type for `error`: expected an unsigned 32-bit integer");
    message["error"] = 9;
    EXPECT_TRUE(std::holds_alternative<DroppedMessage>(read(message.dump(), "")));
}

TEST(ScriptMessage, MessagesFromFramesWithoutAnAbsoluteUrlAreDropped) {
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
    const std::string large = "[\"" + std::string(1 << 20, 'a') + "\"]";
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
    EXPECT_TRUE(reply.starts_with("4294967295 \"[json.exception.type_error")) << reply;
}

}  // namespace
}  // namespace halvardine::bridge
