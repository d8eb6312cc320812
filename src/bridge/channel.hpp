#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "bridge/answer.hpp"
#include "bridge/header_map.hpp"

namespace halvardine::bridge {

// The command group through which the page collects large channel messages, and
// its one command. The gate lets the full key through without a grant.
inline constexpr std::string_view kChannelGroupName = "__SHELL_CHANNEL__";
inline constexpr std::string_view kFetchChannelDataCommandName = "fetch";
inline constexpr std::string_view kFetchChannelDataCommand = "plugin:__SHELL_CHANNEL__|fetch";
// The request header that names the stored item a fetch asks for.
inline constexpr std::string_view kChannelIdHeader = "Shell-Channel-Id";
// How a channel is written in command arguments: this prefix, then its id.
inline constexpr std::string_view kChannelArgumentPrefix = "__CHANNEL__:";

// One message on a channel: what an ok answer would carry.
using ChannelData = std::variant<OkJson, OkRaw>;

// Channel messages too large to push through script evaluation wait here until
// the page pulls them with the fetch command. One cache serves the application;
// an item is handed out once, and an item never fetched stays until the end.
class ChannelDataCache {
  public:
    // Stores data under the next id of the process-wide data-id counter.
    std::uint32_t store(ChannelData data);
    // Removes and returns the item stored under id, if any.
    std::optional<ChannelData> take(std::uint32_t id);

  private:
    std::mutex mutex_;
    std::unordered_map<std::uint32_t, ChannelData> items_;
};

// The native end of a channel: a page callback that receives a stream of
// messages. Each message() call yields the script that delivers it; scripts are
// meant to be evaluated in the page in the order they were produced. Small
// messages travel inline; large ones are stored in the cache and the script makes
// the page fetch them. Indexes let the page restore the order, since a fetched
// message can arrive after a later inline one. Safe to use from several threads.
class Channel {
  public:
    // Raw messages shorter than this travel inline.
    static constexpr std::size_t kInlineRawLimit = 1024;
    // JSON messages up to this many bytes travel inline.
    static constexpr std::size_t kInlineJsonLimit = 8191;

    Channel(std::uint32_t id, ChannelDataCache& cache) : id_(id), cache_(cache) {}
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    std::uint32_t id() const { return id_; }

    // The script that delivers data as this channel's next message.
    std::string message(ChannelData data);
    // The script that tells the page the channel has ended; the owner evaluates
    // it when it drops the channel.
    std::string endMessage() const;

  private:
    std::uint32_t id_;
    std::atomic<std::uint64_t> counter_{0};
    ChannelDataCache& cache_;
};

// The fetch command: answers the item named by the Shell-Channel-Id header, once.
Answer fetchChannelData(const HeaderMap& headers, ChannelDataCache& cache);

// A command argument that names a channel, or why it does not.
struct ChannelArgumentError {
    std::string message;
};
std::variant<std::uint32_t, ChannelArgumentError> readChannelArgument(const nlohmann::json& value);

}  // namespace halvardine::bridge
