/*
 * Builds the scripts that deliver a channel's messages to the page and answers the page's fetch
 * for those too large to send inline. Channel::message numbers each message, then either writes it
 * into the script or parks it in the ChannelDataCache; in the second case the script makes the
 * page call back, and fetchChannelData takes the item out. Two ids are in play: the channel id
 * names the page callback, the data id names one parked item.
 */
#include "bridge/channel.hpp"

#include "bridge/scripts/script_renderer.hpp"
#include "bridge/wire_format.hpp"

namespace halvardine::bridge {
namespace {

// Data ids are unique across every cache of the process, so an id can never name
// an item of another web view's channel by accident.
std::atomic<std::uint32_t> nextDataId{0};

// message is pasted in as script source, so it must already be a valid expression: [1] with index
// 4 gives { message: [1], index: 4 }.
std::string deliveryObject(std::string_view message, std::uint64_t index) {
    return "{ message: " + std::string(message) + ", index: " + std::to_string(index) + " }";
}

// The page fetches the stored item with one more call and hands the result to the
// channel's callback under this message's index.
std::string fetchScript(std::uint32_t dataId, std::uint32_t channelId, std::uint64_t index) {
    return "window.__SHELL_INTERNALS__.invoke('" + std::string(kFetchChannelDataCommand) +
           "', null, { headers: { '" + std::string(kChannelIdHeader) + "': '" +
           std::to_string(dataId) +
           "' } }).then((response) => window.__SHELL_INTERNALS__.runCallback(" +
           std::to_string(channelId) + ", { message: response, index: " + std::to_string(index) +
           " })).catch(console.error)";
}

}  // namespace

std::uint32_t ChannelDataCache::store(ChannelData data) {
    const std::uint32_t id = nextDataId.fetch_add(1, std::memory_order_relaxed);
    // The lock covers only this cache's items; the id counter is shared by all caches, so it is
    // atomic instead.
    const std::lock_guard lock(mutex_);
    items_.insert_or_assign(id, std::move(data));
    return id;
}

std::optional<ChannelData> ChannelDataCache::take(std::uint32_t id) {
    // Lookup, move and erase share one lock, so of two fetches for the same id only one gets the
    // data.
    const std::lock_guard lock(mutex_);
    const auto found = items_.find(id);
    if (found == items_.end()) {
        return std::nullopt;
    }
    ChannelData data = std::move(found->second);
    items_.erase(found);
    return data;
}

std::string Channel::message(ChannelData data) {
    // Taken before the size is looked at, so inline and fetched messages share one sequence.
    const std::uint64_t index = counter_.fetch_add(1, std::memory_order_relaxed);
    // 1,023 raw bytes still go inline and 1,024 are stored; for JSON below, 8,191 is the last
    // inline size.
    if (const auto* raw = std::get_if<OkRaw>(&data); raw && raw->bytes.size() < kInlineRawLimit) {
        const std::string buffer = "new Uint8Array(" + byteArrayJson(raw->bytes) + ").buffer";
        return runCallbackScript(id_, deliveryObject(buffer, index));
    }
    if (const auto* json = std::get_if<OkJson>(&data);
        json && json->jsonText.size() <= kInlineJsonLimit) {
        // Written into an object literal, a "__proto__" member would become the value's
        // prototype; such text goes through JSON.parse instead.
        const std::string message = mayHoldProtoMember(json->jsonText)
                                        ? scripts::scriptLiteralOfJsonText(json->jsonText)
                                        : json->jsonText;
        return runCallbackScript(id_, deliveryObject(message, index));
    }
    const std::uint32_t dataId = cache_.store(std::move(data));
    return fetchScript(dataId, id_, index);
}

// The end takes the next unused index without advancing the counter: after messages 0, 1 and 2 it
// carries 3.
std::string Channel::endMessage() const {
    return runCallbackScript(
        id_,
        "{ end: true, index: " + std::to_string(counter_.load(std::memory_order_relaxed)) + " }");
}

Answer fetchChannelData(const HeaderMap& headers, ChannelDataCache& cache) {
    const auto header = headers.get(kChannelIdHeader);
    const auto dataId =
        header && isVisibleHeaderText(*header) ? parseDecimalU32(*header) : std::nullopt;
    if (!dataId) {
        return errorMessage("missing channel id header");
    }
    auto data = cache.take(*dataId);
    if (!data) {
        return errorMessage("data not found");
    }
    return std::visit([](auto& body) -> Answer { return std::move(body); }, *data);
}

std::variant<std::uint32_t, ChannelArgumentError> readChannelArgument(const nlohmann::json& value) {
    if (!value.is_string()) {
        return ChannelArgumentError{"invalid channel value `" + dumpLenient(value) +
                                    "`, expected a string in the `" +
                                    std::string(kChannelArgumentPrefix) + "ID` format"};
    }
    // The type check above has to come first, because get_ref throws on a value that is not a
    // string.
    const auto& text = value.get_ref<const std::string&>();
    if (!std::string_view(text).starts_with(kChannelArgumentPrefix)) {
        return ChannelArgumentError{"invalid channel string"};
    }
    const auto id = parseDecimalU32(std::string_view(text).substr(kChannelArgumentPrefix.size()),
                                    LeadingPlus::Accepted);
    if (!id) {
        return ChannelArgumentError{"invalid channel ID"};
    }
    return *id;
}

}  // namespace halvardine::bridge
