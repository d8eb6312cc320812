// Messages posted to the fallback transport, read into call records.
//
// Input: what the relay posts: the frame URL on the first line, the invoke key the
// relay adds on the second, the message text after it.
//
// Invariants: the reader answers every message that nlohmann's parser reads exactly as
// the reader built on that parser did (the reference below): the same description on the
// page's console, or a record with the same command key, callback ids, payload and
// headers, the frame's URL in normal form and the relay's key, never a key from the
// page's text. A text that parser refuses is a console.error naming a JSON fault, unless
// it holds what JSON.parse reads and that parser refuses (a lone surrogate, a number
// beyond a double), or text after a NUL byte, which that parser takes for the end of the
// text. Every console.error call has one JSON string; a record's command key and header
// values are valid UTF-8; a call whose command key is longer than the bound is refused to
// its error callback, with an error that does not repeat the key; a message is dropped
// only when the frame URL is not an absolute URL; the relay's text splits only where it
// has two line breaks, and into parts that make it up again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "bridge/command_key.hpp"
#include "bridge/message_protocol.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace halvardine;
using fuzz::require;
using nlohmann::json;

std::string consoleErrorOf(const std::string& script) {
    constexpr std::string_view kStart = "console.error(";
    require(script.starts_with(kStart) && script.ends_with(')'),
            "an unreadable message gives one console.error call");
    const std::string argument = script.substr(kStart.size(), script.size() - kStart.size() - 1);
    const json parsed = json::parse(argument, nullptr, false);
    require(parsed.is_string(), "console.error is given one JSON string");
    return parsed.get<std::string>();
}

bool isToken(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    });
}

struct ExpectedCall {
    std::string commandKey;
    std::uint32_t successCallback = 0;
    std::uint32_t errorCallback = 0;
    json payload;
    bridge::HeaderMap headers;
};

// How the reader built on nlohmann's parser read a parsed message: the description of
// its first problem, or the call. nlohmann's objects hold each name once, the last
// given, in the order of the names' bytes.
std::variant<std::string, ExpectedCall> reference(const json& message) {
    if (!message.is_object()) {
        return "invalid type: expected a JSON object";
    }
    const auto member = [](const json& object, const char* name) -> const json* {
        const auto found = object.find(name);
        return found == object.end() ? nullptr : &*found;
    };
    ExpectedCall call;
    const json* cmd = member(message, "cmd");
    if (cmd == nullptr) {
        return "missing field `cmd`";
    }
    if (!cmd->is_string()) {
        return "invalid type for `cmd`: expected a string";
    }
    call.commandKey = cmd->get<std::string>();
    for (const auto& [name, id] :
         {std::pair{"callback", &call.successCallback}, std::pair{"error", &call.errorCallback}}) {
        const json* value = member(message, name);
        if (value == nullptr) {
            return "missing field `" + std::string(name) + "`";
        }
        if (!value->is_number_unsigned() ||
            value->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
            return "invalid type for `" + std::string(name) +
                   "`: expected an unsigned 32-bit integer";
        }
        *id = value->get<std::uint32_t>();
    }
    const json* payload = member(message, "payload");
    call.payload = payload != nullptr ? *payload : json(nullptr);
    const json* options = member(message, "options");
    if (options == nullptr || options->is_null()) {
        return call;
    }
    if (!options->is_object()) {
        return "invalid type for `options`: expected an object or null";
    }
    if (const json* blocked = member(*options, "customProtocolIpcBlocked");
        blocked != nullptr && !blocked->is_boolean()) {
        return "invalid type for `options.customProtocolIpcBlocked`: expected a boolean";
    }
    const json* headers = member(*options, "headers");
    if (headers == nullptr) {
        return call;
    }
    if (!headers->is_object()) {
        return "invalid type for `options.headers`: expected an object";
    }
    if (headers->size() > bridge::kMaxCallHeaders) {
        return "too many headers in `options.headers`: at most " +
               std::to_string(bridge::kMaxCallHeaders) + " are read";
    }
    for (const auto& [name, value] : headers->items()) {
        const std::string shown = name.size() <= bridge::kShownHeaderNameBytes
                                      ? json(name).dump()
                                      : "(a name of " + std::to_string(name.size()) + " bytes)";
        if (!isToken(name)) {
            return "invalid header name " + shown + " in `options.headers`";
        }
        if (!value.is_string() || value.get<std::string>().find_first_of(
                                      std::string_view("\0\r\n", 3)) != std::string::npos) {
            return "invalid value for header " + shown + " in `options.headers`: expected a string";
        }
        call.headers.set(name, value.get<std::string>());
    }
    return call;
}

void checkRecord(const bridge::ScriptMessage& posted, const bridge::CallRecord& record) {
    require(record.invokeKey == posted.invokeKey, "the invoke key is the relay's");
    require(fuzz::isValidUtf8(record.commandKey), "a command key is valid UTF-8");
    for (const auto& [name, value] : record.headers.entries()) {
        require(fuzz::isValidUtf8(value) && isToken(name), "a header is a token and UTF-8");
    }
    require(std::holds_alternative<bridge::JsonText>(record.body), "the body is JSON text");
    const auto pageUrl = url::Url::parse(posted.frameUrl);
    require(pageUrl && pageUrl->href() == record.pageUrl.href(),
            "the page URL is the frame's, in normal form");
}

void checkAgainstReference(const bridge::ScriptMessage& posted,
                           const bridge::ScriptMessageOutcome& outcome, const json& message) {
    const auto expected = reference(message);
    if (const auto* failure = std::get_if<std::string>(&expected)) {
        const auto* script = std::get_if<bridge::EvaluateScript>(&outcome);
        require(script != nullptr && consoleErrorOf(script->script) == *failure,
                "a message fails with the reference's description");
        return;
    }
    const auto& call = std::get<ExpectedCall>(expected);
    if (std::holds_alternative<bridge::DroppedMessage>(outcome)) {
        require(!url::Url::parse(posted.frameUrl),
                "only a message without a page address is dropped");
        return;
    }
    if (call.commandKey.size() > bridge::kMaxCommandKeyBytes) {
        const auto* refused = std::get_if<bridge::RefusedCall>(&outcome);
        require(refused != nullptr && refused->errorCallback == call.errorCallback,
                "a call with a longer command key is refused to its error callback");
        return;
    }
    const auto* record = std::get_if<bridge::CallRecord>(&outcome);
    require(record != nullptr, "a message the reference reads is a call");
    require(record->commandKey == call.commandKey, "the command key is the message's cmd");
    require(record->successCallback == call.successCallback &&
                record->errorCallback == call.errorCallback,
            "the callback ids are the message's");
    require(json::parse(std::get<bridge::JsonText>(record->body).text) == call.payload,
            "the body is the message's payload");
    require(record->headers.entries() == call.headers.entries(),
            "the headers are the message's, in the same order");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto relayed = bridge::readRelayedMessage(input);
    const std::size_t lineBreaks =
        static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n'));
    if (!relayed) {
        require(lineBreaks < 2, "a text with two line breaks is a message");
        return 0;
    }
    const bridge::ScriptMessage& posted = *relayed;
    require(posted.frameUrl.find('\n') == std::string::npos &&
                posted.invokeKey.find('\n') == std::string::npos &&
                posted.frameUrl + '\n' + posted.invokeKey + '\n' + posted.text == input,
            "the parts are the text, split at its first two line breaks");

    url::LastParsedUrl frames;
    auto outcome = bridge::readScriptMessage(posted, frames);
    if (const auto* script = std::get_if<bridge::EvaluateScript>(&outcome)) {
        consoleErrorOf(script->script);
    } else if (const auto* record = std::get_if<bridge::CallRecord>(&outcome)) {
        checkRecord(posted, *record);
    } else if (const auto* refused = std::get_if<bridge::RefusedCall>(&outcome)) {
        require(refused->error == bridge::commandKeyTooLong(), "the refusal is the short one");
    } else {
        require(!url::Url::parse(posted.frameUrl),
                "only a message without a page address is dropped");
    }

    json message;
    try {
        message = json::parse(posted.text);
    } catch (const json::exception& refusal) {
        const bool jsonParseReads =
            std::string_view(refusal.what()).find("surrogate") != std::string_view::npos ||
            refusal.id == 406;
        if (!jsonParseReads) {
            const auto* script = std::get_if<bridge::EvaluateScript>(&outcome);
            require(script != nullptr &&
                        consoleErrorOf(script->script).starts_with("invalid JSON at byte "),
                    "a text nlohmann's parser refuses is a JSON fault");
        }
        return 0;
    }
    // nlohmann's parser takes a NUL byte for the end of the text: what comes after it is
    // text after the value, as JSON.parse sees it.
    if (const std::size_t nul = posted.text.find('\0'); nul != std::string::npos) {
        const auto* script = std::get_if<bridge::EvaluateScript>(&outcome);
        require(script != nullptr && consoleErrorOf(script->script) == "invalid JSON at byte " +
                                                                           std::to_string(nul) +
                                                                           ": text after the value",
                "text after a NUL byte is text after the value");
        return 0;
    }
    checkAgainstReference(posted, outcome, message);
    return 0;
}
