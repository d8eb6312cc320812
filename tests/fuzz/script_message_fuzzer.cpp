// Messages posted to the fallback transport, read into call records.
//
// Input: what the relay posts: the frame URL on the first line, the invoke key the
// relay adds on the second, the message text after it.
//
// Invariants: a message that cannot be read answers with one console.error call whose
// argument is a JSON string; a record holds exactly what the message said (command key,
// callback ids, payload, headers), the frame's URL in normal form and the relay's key,
// never a key from the page's text; a call is refused as it is read only for a command
// key longer than the bound, with an error that does not repeat it; a message is dropped
// only when the frame URL is not an absolute URL; the relay's text splits only where it
// has two line breaks, and into parts that make it up again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "bridge/command_key.hpp"
#include "bridge/message_protocol.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace halvardine;
using fuzz::require;
using nlohmann::json;

void checkConsoleError(const std::string& script) {
    constexpr std::string_view kStart = "console.error(";
    require(script.starts_with(kStart) && script.ends_with(')'),
            "an unreadable message gives one console.error call");
    const std::string argument = script.substr(kStart.size(), script.size() - kStart.size() - 1);
    const json parsed = json::parse(argument, nullptr, false);
    require(parsed.is_string(), "console.error is given one JSON string");
}

void checkRecord(const bridge::ScriptMessage& posted, const bridge::CallRecord& record) {
    const json message = json::parse(posted.text);
    require(record.invokeKey == posted.invokeKey, "the invoke key is the relay's");
    require(message.is_object(), "a call comes from a JSON object");
    require(record.commandKey == message.at("cmd").get<std::string>(),
            "the command key is the message's cmd");
    require(record.successCallback == message.at("callback").get<std::uint64_t>() &&
                record.errorCallback == message.at("error").get<std::uint64_t>(),
            "the callback ids are the message's");
    const json payload = message.contains("payload") ? message.at("payload") : json(nullptr);
    require(std::get<json>(record.body) == payload, "the body is the message's payload");

    const json* headers = nullptr;
    if (const auto options = message.find("options");
        options != message.end() && options->is_object() && options->contains("headers")) {
        headers = &options->at("headers");
    }
    require(record.headers.entries().size() == (headers != nullptr ? headers->size() : 0),
            "every header of the options is in the record");
    for (const auto& [name, value] : record.headers.entries()) {
        require(headers != nullptr && headers->at(name) == value,
                "a header is the message's, unchanged");
    }

    const auto pageUrl = url::Url::parse(posted.frameUrl);
    require(pageUrl && pageUrl->href() == record.pageUrl.href(),
            "the page URL is the frame's, in normal form");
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
        checkConsoleError(script->script);
    } else if (const auto* record = std::get_if<bridge::CallRecord>(&outcome)) {
        checkRecord(posted, *record);
    } else if (const auto* refused = std::get_if<bridge::RefusedCall>(&outcome)) {
        const json message = json::parse(posted.text);
        require(
            message.at("cmd").get_ref<const std::string&>().size() > bridge::kMaxCommandKeyBytes &&
                refused->errorCallback == message.at("error").get<std::uint64_t>(),
            "only a call with a longer command key is refused, to its error callback");
        require(refused->error == bridge::commandKeyTooLong(), "the refusal is the short one");
    } else {
        require(!url::Url::parse(posted.frameUrl),
                "only a message without a page address is dropped");
    }
    return 0;
}
