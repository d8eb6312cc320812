#include "bridge/message_protocol.hpp"

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "bridge/command_key.hpp"
#include "bridge/wire_format.hpp"

namespace halvardine::bridge {
namespace {

using nlohmann::json;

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

// Reads the members of a parsed message in a fixed order. The first problem is
// kept as the description for the page's console; reads after it return empty
// values that are never used.
class MessageReader {
  public:
    explicit MessageReader(json& message) : message_(message) {}

    const std::optional<std::string>& failure() const { return failure_; }

    // The command key, or nothing when it is longer than kMaxCommandKeyBytes: a longer
    // one is left where it is, never copied, and its call is refused once its callback
    // ids are read.
    std::optional<std::string> commandKey() {
        const json* value = required("cmd");
        if (value != nullptr && !value->is_string()) {
            fail("invalid type for `cmd`: expected a string");
        }
        if (failure_) {
            return std::string();
        }
        const auto& key = value->get_ref<const std::string&>();
        if (key.size() > kMaxCommandKeyBytes) {
            return std::nullopt;
        }
        return key;
    }

    // Integers without a sign are read as unsigned; anything else (negative,
    // fractional, text) is not a callback id.
    std::uint32_t callbackId(std::string_view name) {
        const json* value = required(name);
        if (value != nullptr &&
            (!value->is_number_unsigned() ||
             value->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())) {
            fail("invalid type for `" + std::string(name) +
                 "`: expected an unsigned 32-bit integer");
        }
        return failure_ ? 0 : static_cast<std::uint32_t>(value->get<std::uint64_t>());
    }

    // Any JSON value; an absent payload is null.
    json payload() {
        const auto found = message_.find("payload");
        return found == message_.end() ? json(nullptr) : std::move(*found);
    }

    // options: absent or null, or an object whose headers (a map from text to
    // text) become the call's headers. customProtocolIpcBlocked is checked for its
    // type but changes nothing here: the page has already chosen this transport.
    HeaderMap headers() {
        HeaderMap headers;
        const json* options = optional(message_, "options");
        if (options == nullptr || options->is_null()) {
            return headers;
        }
        if (!options->is_object()) {
            fail("invalid type for `options`: expected an object or null");
            return headers;
        }
        if (const json* blocked = optional(*options, "customProtocolIpcBlocked");
            blocked != nullptr && !blocked->is_boolean()) {
            fail("invalid type for `options.customProtocolIpcBlocked`: expected a boolean");
            return headers;
        }
        const json* entries = optional(*options, "headers");
        if (entries == nullptr) {
            return headers;
        }
        if (!entries->is_object()) {
            fail("invalid type for `options.headers`: expected an object");
            return headers;
        }
        if (entries->size() > kMaxCallHeaders) {
            fail("too many headers in `options.headers`: at most " +
                 std::to_string(kMaxCallHeaders) + " are read");
            return headers;
        }
        // On the scheme transport the page's Headers would have refused such
        // entries; here they fail the message rather than reach the gate.
        for (const auto& [name, value] : entries->items()) {
            if (!isHeaderName(name)) {
                fail("invalid header name " + dumpLenient(json(name)) + " in `options.headers`");
                return headers;
            }
            if (!value.is_string() || !isHeaderValue(value.get_ref<const std::string&>())) {
                fail("invalid value for header " + dumpLenient(json(name)) +
                     " in `options.headers`: expected a string");
                return headers;
            }
            headers.set(name, value.get<std::string>());
        }
        return headers;
    }

  private:
    static const json* optional(const json& object, std::string_view name) {
        const auto found = object.find(name);
        return found == object.end() ? nullptr : &*found;
    }

    const json* required(std::string_view name) {
        if (failure_) {
            return nullptr;
        }
        const json* value = optional(message_, name);
        if (value == nullptr) {
            fail("missing field `" + std::string(name) + "`");
        }
        return value;
    }

    void fail(std::string description) {
        if (!failure_) {
            failure_ = std::move(description);
        }
    }

    json& message_;
    std::optional<std::string> failure_;
};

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
    const bool overLimit = text.size() > kMaxMessageBytes;
    return ScriptMessage{
        .text = overLimit ? std::string() : std::string(text),
        .frameUrl = std::string(posted.substr(0, urlEnd)),
        .invokeKey = std::string(posted.substr(urlEnd + 1, keyEnd - urlEnd - 1)),
        .overLimit = overLimit,
    };
}

ScriptMessageOutcome readScriptMessage(const ScriptMessage& posted, url::LastParsedUrl& frames) {
    if (posted.overLimit || posted.text.size() > kMaxMessageBytes) {
        return EvaluateScript{consoleErrorScript("message is larger than the limit of " +
                                                 std::to_string(kMaxMessageBytes) + " bytes")};
    }
    // Parsing the whole text as one value makes anything but white space after
    // the message a parse error.
    json message;
    try {
        message = json::parse(posted.text);
    } catch (const json::exception& error) {
        return EvaluateScript{consoleErrorScript(error.what())};
    }
    if (!message.is_object()) {
        return EvaluateScript{consoleErrorScript("invalid type: expected a JSON object")};
    }
    MessageReader reader(message);
    std::optional<std::string> commandKey = reader.commandKey();
    const std::uint32_t successCallback = reader.callbackId("callback");
    const std::uint32_t errorCallback = reader.callbackId("error");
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
