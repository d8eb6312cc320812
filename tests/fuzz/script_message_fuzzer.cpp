// Messages posted to the fallback transport, read into call records.
//
// Input: the frame URL on the first line, the message text after it.
//
// Invariants: a message that cannot be read answers with one console.error call whose
// argument is a JSON string; a record holds exactly what the message said (command key,
// callback ids, invoke key, payload, headers) and the frame's URL in normal form; a
// message is dropped only when the frame URL is not an absolute URL.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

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

void checkRecord(std::string_view text, std::string_view frameUrl,
                 const bridge::CallRecord& record) {
    const json message = json::parse(text);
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

    const auto pageUrl = app::Url::parse(frameUrl);
    require(pageUrl && pageUrl->href() == record.pageUrl.href(),
            "the page URL is the frame's, in normal form");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view frameUrl = input.substr(0, lineEnd);
    const std::string_view text =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);

    auto outcome = bridge::readScriptMessage(text, frameUrl);
    if (const auto* script = std::get_if<bridge::EvaluateScript>(&outcome)) {
        checkConsoleError(script->script);
    } else if (const auto* record = std::get_if<bridge::CallRecord>(&outcome)) {
        checkRecord(text, frameUrl, *record);
    } else {
        require(!app::Url::parse(frameUrl), "only a message without a page address is dropped");
    }
    return 0;
}
