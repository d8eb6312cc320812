#include "bridge/message_protocol.hpp"

#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "bridge/command_key.hpp"
#include "bridge/json_check.hpp"
#include "bridge/json_members.hpp"
#include "bridge/wire_format.hpp"

namespace halvardine::bridge {
namespace {

using nlohmann::json;

// What the page is told when the walk over its checked message could not be made, which
// happens only when the memory for it was not to be had.
constexpr std::string_view kUnreadMessage = "the shell could not read the message: out of memory";

// A header name as an error about it shows it: quoted when it is short, and otherwise by
// its length alone, so that no long name of the page's is copied into the error.
std::string shownHeaderName(std::string_view name) {
    if (name.size() <= kShownHeaderNameBytes) {
        return dumpLenient(json(name));
    }
    return "(a name of " + std::to_string(name.size()) + " bytes)";
}

bool isHeaderName(std::string_view name) {
    constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        const bool alphanumeric =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alphanumeric && kSymbols.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// A header value may hold any text except the bytes that would end the header.
bool isHeaderValue(std::string_view value) {
    return value.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

// The members of a message the shell reads, each the last of its name in the text, as
// JSON.parse keeps it.
struct MessageMembers {
    std::optional<JsonMember> cmd;
    std::optional<JsonMember> callback;
    std::optional<JsonMember> error;
    std::optional<JsonMember> payload;
    std::optional<JsonMember> options;
};

// Reads the members of a checked message in a fixed order. The first problem is kept as
// the description for the page's console; reads after it return empty values that are
// never used.
class MessageReader {
  public:
    MessageReader(const PaddedText& checked, MessageMembers members)
        : checked_(checked), members_(std::move(members)) {}

    const std::optional<std::string>& failure() const { return failure_; }

    // The command key, or nothing when it is longer than kMaxCommandKeyBytes: a longer
    // one is not copied, and its call is refused once its callback ids are read. An
    // escape of six characters is the most text that decodes to one byte, so a member
    // longer than six times the bound is not decoded at all.
    std::optional<std::string> commandKey() {
        const auto& cmd = members_.cmd;
        if (cmd && cmd->kind == JsonKind::String &&
            cmd->text.size() > 6 * kMaxCommandKeyBytes + 2) {
            return std::nullopt;
        }
        std::string key = text("cmd", cmd);
        if (key.size() > kMaxCommandKeyBytes) {
            return std::nullopt;
        }
        return key;
    }
    std::uint32_t successCallback() { return callbackId("callback", members_.callback); }
    std::uint32_t errorCallback() { return callbackId("error", members_.error); }

    // Any JSON value, as its text; an absent payload is null.
    JsonText payload() const {
        return JsonText{members_.payload ? std::string(members_.payload->text) : "null"};
    }

    // options: absent or null, or an object whose headers (a map from text to
    // text) become the call's headers. customProtocolIpcBlocked is checked for its
    // type but changes nothing here: the page has already chosen this transport.
    HeaderMap headers() {
        HeaderMap headers;
        const auto& options = members_.options;
        if (failure_ || !options || options->kind == JsonKind::Null) {
            return headers;
        }
        if (options->kind != JsonKind::Object) {
            fail("invalid type for `options`: expected an object or null");
            return headers;
        }
        std::optional<JsonMember> blocked;
        std::optional<JsonMember> entries;
        const bool walked = walk(options->text, [&](JsonMember member) {
            if (member.name == "customProtocolIpcBlocked") {
                blocked = std::move(member);
            } else if (member.name == "headers") {
                entries = std::move(member);
            }
            return MemberWalk::Continue;
        });
        if (!walked) {
            return headers;
        }
        if (blocked && blocked->kind != JsonKind::Boolean) {
            fail("invalid type for `options.customProtocolIpcBlocked`: expected a boolean");
            return headers;
        }
        if (!entries) {
            return headers;
        }
        if (entries->kind != JsonKind::Object) {
            fail("invalid type for `options.headers`: expected an object");
            return headers;
        }
        return headersFrom(*entries);
    }

  private:
    // The headers of `options.headers`, an object.
    HeaderMap headersFrom(const JsonMember& entries) {
        HeaderMap headers;
        // Each name once, with the last value given for it, in the order of the names'
        // bytes, which decides which header a failure names. Past the most headers
        // read, the rest of the names cannot change the outcome, and are not read.
        std::map<std::string, JsonMember> byName;
        if (!walk(entries.text, [&](JsonMember member) {
                std::string name = member.name;
                byName.insert_or_assign(std::move(name), std::move(member));
                return byName.size() > kMaxCallHeaders ? MemberWalk::Stop : MemberWalk::Continue;
            })) {
            return headers;
        }
        if (byName.size() > kMaxCallHeaders) {
            fail("too many headers in `options.headers`: at most " +
                 std::to_string(kMaxCallHeaders) + " are read");
            return headers;
        }
        // On the scheme transport the page's Headers would have refused such
        // entries; here they fail the message rather than reach the gate.
        for (const auto& [name, member] : byName) {
            if (!isHeaderName(name)) {
                fail("invalid header name " + shownHeaderName(name) + " in `options.headers`");
                return headers;
            }
            std::string value = member.kind == JsonKind::String
                                    ? jsonStringValue(member.text, LoneSurrogates::Replaced)
                                    : std::string();
            if (member.kind != JsonKind::String || !isHeaderValue(value)) {
                fail("invalid value for header " + shownHeaderName(name) +
                     " in `options.headers`: expected a string");
                return headers;
            }
            headers.set(name, std::move(value));
        }
        return headers;
    }

    std::string text(std::string_view name, const std::optional<JsonMember>& member) {
        if (!required(name, member)) {
            return {};
        }
        if (member->kind != JsonKind::String) {
            fail("invalid type for `" + std::string(name) + "`: expected a string");
            return {};
        }
        return jsonStringValue(member->text, LoneSurrogates::Replaced);
    }

    // Integers without a sign, fraction or exponent are callback ids, up to the
    // largest unsigned 32-bit one; anything else (negative, fractional, text) is not.
    std::uint32_t callbackId(std::string_view name, const std::optional<JsonMember>& member) {
        if (!required(name, member)) {
            return 0;
        }
        const auto id =
            member->kind == JsonKind::Number ? parseDecimalU32(member->text) : std::nullopt;
        if (!id) {
            fail("invalid type for `" + std::string(name) +
                 "`: expected an unsigned 32-bit integer");
            return 0;
        }
        return *id;
    }

    bool required(std::string_view name, const std::optional<JsonMember>& member) {
        if (failure_) {
            return false;
        }
        if (!member) {
            fail("missing field `" + std::string(name) + "`");
            return false;
        }
        return true;
    }

    bool walk(std::string_view object, const std::function<MemberWalk(JsonMember)>& visit) {
        if (!forEachMember(checked_, object, visit)) {
            fail(std::string(kUnreadMessage));
            return false;
        }
        return true;
    }

    void fail(std::string description) {
        if (!failure_) {
            failure_ = std::move(description);
        }
    }

    const PaddedText& checked_;
    MessageMembers members_;
    std::optional<std::string> failure_;
};

// Reads the members of a checked message that the shell takes, and skips the rest.
std::optional<MessageMembers> readMembers(const PaddedText& checked, std::string_view object) {
    MessageMembers members;
    const auto slot = [&members](std::string_view name) -> std::optional<JsonMember>* {
        if (name == "cmd") {
            return &members.cmd;
        }
        if (name == "callback") {
            return &members.callback;
        }
        if (name == "error") {
            return &members.error;
        }
        if (name == "payload") {
            return &members.payload;
        }
        if (name == "options") {
            return &members.options;
        }
        return nullptr;
    };
    const bool walked = forEachMember(checked, object, [&](JsonMember member) {
        if (auto* kept = slot(member.name)) {
            *kept = std::move(member);
        }
        return MemberWalk::Continue;
    });
    if (!walked) {
        return std::nullopt;
    }
    return members;
}

}  // namespace

std::string consoleErrorScript(std::string_view description) {
    return "console.error(" + dumpLenient(json(description)) + ")";
}

std::optional<ScriptMessage> readRelayedMessage(std::string_view posted) {
    const std::size_t urlEnd = posted.find('\n');
    if (urlEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t keyEnd = posted.find('\n', urlEnd + 1);
    if (keyEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view text = posted.substr(keyEnd + 1);
    const bool overLimit = text.size() > kMaxMessageUtf8Bytes;
    return ScriptMessage{
        .text = overLimit ? std::string() : std::string(text),
        .frameUrl = std::string(posted.substr(0, urlEnd)),
        .invokeKey = std::string(posted.substr(urlEnd + 1, keyEnd - urlEnd - 1)),
        .overLimit = overLimit,
    };
}

ScriptMessageOutcome readScriptMessage(const ScriptMessage& posted, url::LastParsedUrl& frames) {
    if (posted.overLimit || posted.text.size() > kMaxMessageUtf8Bytes) {
        return EvaluateScript{consoleErrorScript("message is larger than the limit of " +
                                                 std::to_string(kMaxMessageBytes) + " bytes")};
    }
    // Checking the whole text as one value makes anything but white space after the
    // message a fault; the members are read only from text that passed.
    const PaddedText text(posted.text);
    const auto checked = checkJson(text);
    if (const auto* error = std::get_if<JsonError>(&checked)) {
        return EvaluateScript{consoleErrorScript(describeJsonError(*error))};
    }
    const std::string_view value = std::get<std::string_view>(checked);
    if (!value.starts_with('{')) {
        return EvaluateScript{consoleErrorScript("invalid type: expected a JSON object")};
    }
    auto members = readMembers(text, value);
    if (!members) {
        return EvaluateScript{consoleErrorScript(kUnreadMessage)};
    }
    MessageReader reader(text, std::move(*members));
    std::optional<std::string> commandKey = reader.commandKey();
    const std::uint32_t successCallback = reader.successCallback();
    const std::uint32_t errorCallback = reader.errorCallback();
    HeaderMap headers = reader.headers();
    if (reader.failure()) {
        return EvaluateScript{consoleErrorScript(*reader.failure())};
    }

    const auto& pageUrl = frames.parse(posted.frameUrl);
    if (!pageUrl) {
        return DroppedMessage{};
    }
    if (!commandKey) {
        return RefusedCall{.errorCallback = errorCallback, .error = commandKeyTooLong()};
    }
    return CallRecord{
        .commandKey = std::move(*commandKey),
        .successCallback = successCallback,
        .errorCallback = errorCallback,
        .pageUrl = *pageUrl,
        .body = reader.payload(),
        .headers = std::move(headers),
        .invokeKey = posted.invokeKey,
    };
}

std::string answerReply(const Answer& answer, std::uint32_t successCallback,
                        std::uint32_t errorCallback) {
    const auto reply = [](std::uint32_t callback, std::string_view jsonText) {
        std::string text = std::to_string(callback);
        text.reserve(text.size() + 1 + jsonText.size());
        text += ' ';
        text += jsonText;
        return text;
    };
    if (const auto* ok = std::get_if<OkJson>(&answer)) {
        return reply(successCallback, ok->jsonText);
    }
    if (const auto* raw = std::get_if<OkRaw>(&answer)) {
        return reply(successCallback, byteArrayJson(raw->bytes));
    }
    // A command's error value may hold text that is not valid UTF-8, which has no
    // JSON form; the page then learns why its answer could not be delivered.
    const auto& error = std::get<ErrorJson>(answer);
    try {
        return reply(errorCallback, error.value.dump());
    } catch (const nlohmann::json::exception& failure) {
        return reply(errorCallback, dumpLenient(json(failure.what())));
    }
}

}  // namespace halvardine::bridge
