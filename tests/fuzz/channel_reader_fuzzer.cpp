// The channel argument reader and the channel-data fetch's data-id header.
//
// Input: the first line is the Shell-Channel-Id header value; the rest is a command
// argument as JSON text (or, when it is not JSON, that text as a string).
//
// Invariants: an accepted channel argument is "__CHANNEL__:", an optional "+" and
// decimal digits whose value is the id; every refusal is valid UTF-8 (it reaches the
// page as a JSON string); a fetch hands out the stored item exactly once, and only for
// a header of digits naming it.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "bridge/channel.hpp"
#include "fuzz_check.hpp"
#include "request_text.hpp"

namespace {

using namespace halvardine;
using fuzz::require;
using nlohmann::json;

std::string withoutLeadingZeros(std::string_view digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? "0" : std::string(digits.substr(first));
}

void checkChannelArgument(const json& value) {
    const auto read = bridge::readChannelArgument(value);
    if (const auto* error = std::get_if<bridge::ChannelArgumentError>(&read)) {
        require(fuzz::isValidUtf8(error->message), "a refusal is valid UTF-8");
        return;
    }
    const std::uint32_t id = std::get<std::uint32_t>(read);
    require(value.is_string(), "a channel is named by a string");
    std::string_view text = value.get_ref<const std::string&>();
    require(text.starts_with(bridge::kChannelArgumentPrefix), "a channel string has its prefix");
    text.remove_prefix(bridge::kChannelArgumentPrefix.size());
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    require(fuzz::isAllDigits(text) && withoutLeadingZeros(text) == std::to_string(id),
            "the id is the digits after the prefix");
}

void checkFetch(std::string_view header) {
    bridge::ChannelDataCache cache;
    const std::uint32_t stored = cache.store(bridge::OkJson{"[1,2,3]"});
    bridge::HeaderMap headers;
    headers.set("Shell-Channel-Id", std::string(header));
    const bridge::Answer first = bridge::fetchChannelData(headers, cache);
    const bool names = fuzz::isAllDigits(header) && withoutLeadingZeros(header).size() <= 10 &&
                       withoutLeadingZeros(header) == std::to_string(stored);
    if (const auto* ok = std::get_if<bridge::OkJson>(&first)) {
        require(names, "only the stored item's id fetches it");
        require(ok->jsonText == "[1,2,3]", "the fetch hands out what was stored");
        const bridge::Answer second = bridge::fetchChannelData(headers, cache);
        require(std::holds_alternative<bridge::ErrorJson>(second), "an item is fetched once");
    } else {
        require(!names, "the stored item's id fetches it");
        require(std::holds_alternative<bridge::ErrorJson>(first), "a failed fetch is an error");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    checkFetch(input.substr(0, lineEnd));
    const std::string_view argument =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);
    json value = json::parse(argument, nullptr, false);
    checkChannelArgument(value.is_discarded() ? json(std::string(argument)) : value);
    return 0;
}
