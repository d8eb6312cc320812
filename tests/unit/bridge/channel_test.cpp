/*
 * Checks how a channel sends answers to a page as scripts that run a callback. A small answer is
 * written into the script; a large one is put in the shared data cache, and the script carries an
 * id with which fetchChannelData takes it out again. Both kinds, and the end message, draw their
 * index from one counter, which must hold up under several threads. The last tests cover unusable
 * ids, in the fetch header and in a channel argument.
 */
#include "bridge/channel.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "bridge/wire_format.hpp"

namespace halvardine::bridge {
namespace {

using nlohmann::json;

// The data id that a fetch script asks for, if the script is one.
// A JSON string of `length` bytes, quotes included.
std::string jsonStringOfLength(std::size_t length) {
    // The quotes overwrite the first and last fill characters, so the total stays at `length` and
    // can sit exactly on a size limit. The length must be at least 2 to give a JSON string.
    std::string text(length, 'j');
    text.front() = '"';
    text.back() = '"';
    return text;
}

// Matches the whole script, with callback 42 fixed in the pattern, and captures the digits of the
// data id. An inline script gives nullopt, which is how the test tells the two ways of sending
// apart.
std::optional<std::uint32_t> fetchedDataId(const std::string& script) {
    static const std::regex fetch(
        R"(^window\.__SHELL_INTERNALS__\.invoke\('plugin:__SHELL_CHANNEL__\|fetch', null, )"
        R"(\{ headers: \{ 'Shell-Channel-Id': '(\d+)' \} \}\)\.then\(\(response\) => )"
        R"(window\.__SHELL_INTERNALS__\.runCallback\(42, \{ message: response, index: \d+ \}\)\))"
        R"(\.catch\(console\.error\)$)");
    std::smatch match;
    if (!std::regex_match(script, match, fetch)) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(std::stoul(match[1]));
}

TEST(Channel, SmallMessagesTravelInlineAndLargeOnesThroughTheCache) {
    ChannelDataCache cache;
    Channel channel(42, cache);

    EXPECT_EQ(channel.message(OkRaw{Bytes{1, 2}}),
              "window.__SHELL_INTERNALS__.runCallback(42, { message: new Uint8Array([1,2]).buffer, "
              "index: 0 })");
    EXPECT_EQ(channel.message(OkJson{R"({"a":1})"}),
              R"(window.__SHELL_INTERNALS__.runCallback(42, { message: {"a":1}, index: 1 }))");

    // 1023 raw bytes are the most that still travel inline; the 1024 bytes further down go through
    // the cache.
    const Bytes inlineRaw(1023, 9);
    EXPECT_EQ(channel.message(OkRaw{inlineRaw}),
              "window.__SHELL_INTERNALS__.runCallback(42, { message: new Uint8Array(" +
                  byteArrayJson(inlineRaw) + ").buffer, index: 2 })");
    // For JSON the limit is on the length of the text, quotes included: 8191 is inline, 8192 is
    // not.
    const std::string inlineJson = jsonStringOfLength(8191);
    EXPECT_EQ(
        channel.message(OkJson{inlineJson}),
        "window.__SHELL_INTERNALS__.runCallback(42, { message: " + inlineJson + ", index: 3 })");

    const Bytes largeRaw(1024, 9);
    const std::string largeJson = jsonStringOfLength(8192);
    const std::string rawScript = channel.message(OkRaw{largeRaw});
    const std::string jsonScript = channel.message(OkJson{largeJson});
    // Messages sent through the cache use up indexes like inline ones, so these two follow 0 to 3.
    EXPECT_NE(rawScript.find("index: 4 }"), std::string::npos);
    EXPECT_NE(jsonScript.find("index: 5 }"), std::string::npos);
    const auto rawId = fetchedDataId(rawScript);
    const auto jsonId = fetchedDataId(jsonScript);
    ASSERT_TRUE(rawId && jsonId) << rawScript << "\n" << jsonScript;
    EXPECT_NE(*rawId, *jsonId);

    const auto fetch = [&](std::uint32_t id) {
        HeaderMap headers;
        // Set in lower case, while the script writes Shell-Channel-Id: the lookup must not depend
        // on case.
        headers.set("shell-channel-id", std::to_string(id));
        return fetchChannelData(headers, cache);
    };
    const Answer raw = fetch(*rawId);
    ASSERT_TRUE(std::holds_alternative<OkRaw>(raw));
    EXPECT_EQ(std::get<OkRaw>(raw).bytes, largeRaw);
    const Answer stored = fetch(*jsonId);
    ASSERT_TRUE(std::holds_alternative<OkJson>(stored));
    EXPECT_EQ(std::get<OkJson>(stored).jsonText, largeJson);
    // An item is handed out once.
    EXPECT_EQ(std::get<ErrorJson>(fetch(*rawId)).value, "data not found");

    // Six messages took indexes 0 to 5, so the end gets 6. The fetches in between took none.
    EXPECT_EQ(channel.endMessage(),
              "window.__SHELL_INTERNALS__.runCallback(42, { end: true, index: 6 })");
}

TEST(Channel, ConcurrentSendersGetDistinctIndexes) {
    ChannelDataCache cache;
    Channel channel(1, cache);
    constexpr int kThreads = 4;
    constexpr int kMessages = 250;
    std::vector<std::vector<std::string>> scripts(kThreads);
    {
        // The threads join when this vector is destroyed at the end of the block, so the scripts
        // are complete before they are read below.
        std::vector<std::jthread> senders;
        for (int t = 0; t < kThreads; ++t) {
            senders.emplace_back([&, t] {
                for (int i = 0; i < kMessages; ++i) {
                    // Each thread appends only to its own batch, and the outer vector has its full
                    // size beforehand, so only the channel is shared between them.
                    scripts[t].push_back(channel.message(OkJson{"1"}));
                }
            });
        }
    }
    std::set<std::string> distinct;
    for (const auto& batch : scripts) {
        distinct.insert(batch.begin(), batch.end());
    }
    // All messages have the same body, so two scripts can differ only in their index: 4 * 250 =
    // 1000 distinct scripts mean that no index was given twice.
    EXPECT_EQ(distinct.size(), std::size_t{kThreads * kMessages});
    // The next index is 1000, so the senders took exactly 0 to 999.
    EXPECT_NE(channel.endMessage().find("index: 1000 }"), std::string::npos);
}

TEST(FetchChannelData, RequiresAUsableDataIdHeader) {
    ChannelDataCache cache;
    const std::uint32_t id = cache.store(OkJson{"1"});
    // The whole value must be a decimal number of 32 bits: 4294967296 is one too large, and a
    // space or control character is not skipped. An unusable value gets the same answer as an
    // absent header.
    for (const char* value : {"", "x", "-1", "4294967296", "1\x01", " 1"}) {
        HeaderMap headers;
        headers.set("Shell-Channel-Id", value);
        EXPECT_EQ(std::get<ErrorJson>(fetchChannelData(headers, cache)).value,
                  "missing channel id header")
            << value;
    }
    EXPECT_EQ(std::get<ErrorJson>(fetchChannelData(HeaderMap{}, cache)).value,
              "missing channel id header");
    HeaderMap other;
    // A well-formed id that is not in the cache gives a different error from an unusable one.
    other.set("Shell-Channel-Id", std::to_string(id + 1));
    EXPECT_EQ(std::get<ErrorJson>(fetchChannelData(other, cache)).value, "data not found");
    // The failed fetches must not have removed the stored item.
    EXPECT_TRUE(cache.take(id));
}

TEST(ChannelArgument, ReadsTheChannelIdOrSaysWhatIsWrong) {
    struct Case {
        json value;
        std::variant<std::uint32_t, std::string> expected;
    };
    const std::string notText =
        "invalid channel value `{}`, expected a string in the `__CHANNEL__:ID` format";
    // Puts the JSON text of the refused value in place of the braces, so 5 shows as `5` and an
    // object as its compact text.
    const auto notTextFor = [&](const std::string& shown) {
        std::string message = notText;
        return message.replace(message.find("{}"), 2, shown);
    };
    // One leading plus and leading zeros are accepted, a second plus or a trailing space is not.
    // 4294967295 is the largest id, and the prefix must match in case. A number literal here
    // expects an id, a text expects an error message.
    const std::vector<Case> cases = {
        {"__CHANNEL__:0", 0u},
        {"__CHANNEL__:+4294967295", 4294967295u},
        {"__CHANNEL__:007", 7u},
        {"__CHANNEL__:4294967296", "invalid channel ID"},
        {"__CHANNEL__:", "invalid channel ID"},
        {"__CHANNEL__:-1", "invalid channel ID"},
        {"__CHANNEL__:++1", "invalid channel ID"},
        {"__CHANNEL__:1 ", "invalid channel ID"},
        {"__channel__:1", "invalid channel string"},
        {"1", "invalid channel string"},
        {5, notTextFor("5")},
        {json({{"id", 1}}), notTextFor(R"({"id":1})")},
        {nullptr, notTextFor("null")},
    };
    for (const Case& c : cases) {
        const auto result = readChannelArgument(c.value);
        if (const auto* id = std::get_if<std::uint32_t>(&c.expected)) {
            ASSERT_TRUE(std::holds_alternative<std::uint32_t>(result)) << c.value;
            EXPECT_EQ(std::get<std::uint32_t>(result), *id) << c.value;
        } else {
            ASSERT_TRUE(std::holds_alternative<ChannelArgumentError>(result)) << c.value;
            EXPECT_EQ(std::get<ChannelArgumentError>(result).message,
                      std::get<std::string>(c.expected))
                << c.value;
        }
    }
}

}  // namespace
}  // namespace halvardine::bridge
