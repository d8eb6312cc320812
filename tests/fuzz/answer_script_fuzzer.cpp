// The replies that carry answers, and the scripts that carry channel messages, back
// to the page on the fallback transport.
//
// Input: a kind byte (ok JSON, ok bytes, error value, channel message; bit 2 pads the
// value past the large-answer size, bit 3 pretty-prints it), the success and error
// callback ids (four bytes each, least significant first), then the value's JSON text
// (or bytes).
//
// A reply is the callback's id, one space and JSON text the page reads with
// JSON.parse: that text must be exactly the answer's value.
//
// There is no script engine in the core, so "the script parses as script" is checked
// on a channel script's one variable part, the argument of runCallback, which must be
// one of the two forms the page reads exactly as the value:
//  - plain JSON text, which every engine reads as a literal of the same value (JSON is
//    a subset of the language) provided no object in it has a "__proto__" member: an
//    object literal takes that member as its prototype instead of a property;
//  - JSON.parse('…') whose single-quoted literal holds no unescaped quote or line
//    break that would end it early, and whose unescaped content is the JSON text.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "bridge/channel.hpp"
#include "bridge/message_protocol.hpp"
#include "bridge/wire_format.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace halvardine;
using fuzz::require;
using nlohmann::json;

constexpr std::string_view kRunCallback = "window.__SHELL_INTERNALS__.runCallback(";
// Past the size up to which a channel message travels inside its script.
constexpr std::size_t kLargeValueBytes = bridge::Channel::kInlineJsonLimit + 1;

bool hasProtoMember(const json& value) {
    if (value.is_object()) {
        for (const auto& [name, member] : value.items()) {
            if (name == "__proto__" || hasProtoMember(member)) {
                return true;
            }
        }
    } else if (value.is_array()) {
        for (const auto& item : value) {
            if (hasProtoMember(item)) {
                return true;
            }
        }
    }
    return false;
}

// The text a single-quoted script literal stands for, or nothing when the literal
// would end early or holds an escape the builder never writes.
std::optional<std::string> unescapeSingleQuoted(std::string_view literal) {
    std::string text;
    for (std::size_t i = 0; i < literal.size(); ++i) {
        const char c = literal[i];
        if (c == '\'' || c == '\n' || c == '\r') {
            return std::nullopt;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i == literal.size()) {
            return std::nullopt;
        }
        switch (literal[i]) {
            case '\\':
            case '\'':
                text += literal[i];
                break;
            case 'n':
                text += '\n';
                break;
            case 'r':
                text += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return text;
}

// The value the page gets from an argument, or a discarded value when it would not
// read it as exactly one JSON value.
json valueOfArgument(std::string_view argument) {
    constexpr std::string_view kOpen = "JSON.parse('";
    constexpr std::string_view kClose = "')";
    if (argument.starts_with(kOpen)) {
        require(argument.ends_with(kClose), "a JSON.parse literal is closed");
        const auto text = unescapeSingleQuoted(
            argument.substr(kOpen.size(), argument.size() - kOpen.size() - kClose.size()));
        require(text.has_value(), "nothing ends the JSON.parse literal early");
        return json::parse(*text, nullptr, false);
    }
    const json value = json::parse(argument, nullptr, false);
    require(!hasProtoMember(value), "plain JSON text holds no __proto__ member");
    return value;
}

// Splits "window.__SHELL_INTERNALS__.runCallback(<id>, <argument>)".
std::string_view argumentFor(std::string_view script, std::uint32_t id) {
    const std::string start = std::string(kRunCallback) + std::to_string(id) + ", ";
    require(script.starts_with(start) && script.ends_with(')'),
            "the script calls runCallback with the callback's id");
    return script.substr(start.size(), script.size() - start.size() - 1);
}

void checkAnswer(const bridge::Answer& answer, const json& expected, std::uint32_t success,
                 std::uint32_t error) {
    const std::string reply = bridge::answerReply(answer, success, error);
    const bool isError = std::holds_alternative<bridge::ErrorJson>(answer);
    const std::string start = std::to_string(isError ? error : success) + " ";
    require(reply.starts_with(start), "the reply names the callback's id");
    const json delivered = json::parse(reply.substr(start.size()), nullptr, false);
    require(!delivered.is_discarded(), "the reply carries one JSON value");
    if (!expected.is_discarded()) {
        require(delivered == expected, "the page gets the answer's value");
    } else {
        require(delivered.is_string(), "an answer that has no JSON form is explained in a string");
    }
}

void checkChannelMessage(bridge::ChannelData data, const json& expected) {
    bridge::ChannelDataCache cache;
    bridge::Channel channel(7, cache);
    const std::string script = channel.message(data);
    if (script.starts_with("window.__SHELL_INTERNALS__.invoke(")) {
        return;  // stored for the page to fetch with one more call
    }
    const std::string_view argument = argumentFor(script, 7);
    constexpr std::string_view kOpen = "{ message: ";
    constexpr std::string_view kClose = ", index: 0 }";
    require(argument.ends_with(kClose), "a message carries its index");
    const std::string_view message =
        argument.substr(kOpen.size(), argument.size() - kOpen.size() - kClose.size());
    if (std::holds_alternative<bridge::OkRaw>(data)) {
        require(message.starts_with("new Uint8Array(") && message.ends_with(").buffer"),
                "bytes travel as an ArrayBuffer");
        return;
    }
    require(valueOfArgument(message) == expected, "the page gets the message's value");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) {
        return 0;
    }
    const auto readId = [data](std::size_t at) {
        return static_cast<std::uint32_t>(data[at]) |
               static_cast<std::uint32_t>(data[at + 1]) << 8 |
               static_cast<std::uint32_t>(data[at + 2]) << 16 |
               static_cast<std::uint32_t>(data[at + 3]) << 24;
    };
    const std::uint8_t kind = data[0];
    const std::uint32_t success = readId(1);
    const std::uint32_t error = readId(5);
    const std::string text(reinterpret_cast<const char*>(data) + 9, size - 9);

    if ((kind & 3) == 1) {
        const bridge::Bytes bytes(text.begin(), text.end());
        json expected = json::array();
        for (const auto byte : bytes) {
            expected.push_back(byte);
        }
        checkAnswer(bridge::OkRaw{bytes}, expected, success, error);
        checkChannelMessage(bridge::OkRaw{bytes}, expected);
        return 0;
    }

    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        value = json(text);  // may hold text that is not UTF-8, and so have no JSON form
    }
    if (kind & 4) {
        value = json::array({value, std::string(kLargeValueBytes, 'x')});
    }
    if ((kind & 3) == 2) {
        json expected;
        try {
            expected = json::parse(value.dump());
        } catch (const json::exception&) {
            expected = json(json::value_t::discarded);
        }
        checkAnswer(bridge::ErrorJson{value}, expected, success, error);
        return 0;
    }
    // Commands hand over ok results as JSON text they produced, which is valid UTF-8.
    const std::string jsonText = (kind & 8)
                                     ? value.dump(2, ' ', false, json::error_handler_t::replace)
                                     : bridge::dumpLenient(value);
    const json expected = json::parse(jsonText);
    if ((kind & 3) == 0) {
        checkAnswer(bridge::OkJson{jsonText}, expected, success, error);
    } else {
        checkChannelMessage(bridge::OkJson{jsonText}, expected);
    }
    return 0;
}
