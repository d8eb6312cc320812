/*
 * Builds the JSON text of a key report by hand, reads it back with readPageKey, and passes the
 * resulting PageKey to historyStepFor. The first test covers reading alone: well-formed reports
 * give a matching PageKey, and malformed or oversized text gives nullopt. The second goes through
 * both calls, so its rows depend on the reading as well as on the choice of step.
 */
#include "desktop/page_keys.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace halvardine::desktop {
namespace {

std::string report(std::string_view key, std::string_view modifiers, bool cancelled) {
    // A plain substring search, so the modifiers may come in any order and with any separator. A
    // misspelt name is silently reported as false.
    const auto has = [&](std::string_view name) {
        return modifiers.find(name) != std::string_view::npos ? "true" : "false";
    };
    // The key is pasted in unescaped, so it must hold no quote or backslash. For example, "q",
    // "ctrl", true gives "key":"q", then ctrl true, shift, alt and meta false, and cancelled true.
    return std::string(R"({"key":")") + std::string(key) + R"(","ctrl":)" + has("ctrl") +
           R"(,"shift":)" + has("shift") + R"(,"alt":)" + has("alt") + R"(,"meta":)" + has("meta") +
           R"(,"cancelled":)" + (cancelled ? "true" : "false") + "}";
}

TEST(PageKeys, ReadsTheKeyScriptsReportAndNothingElse) {
    EXPECT_EQ(readPageKey(report("q", "ctrl", true)),
              (PageKey{.key = "q", .ctrl = true, .cancelled = true}));
    EXPECT_EQ(readPageKey(report("ArrowLeft", "alt shift meta", false)),
              (PageKey{.key = "ArrowLeft", .shift = true, .alt = true, .meta = true}));
    // Each text must be refused whole. The last one is a valid report followed by spaces, which
    // JSON allows, so its length is the only ground for refusing it.
    for (
        const std::string& text : {
            std::string(),
            std::string("<Control>q"),
            std::string(R"(["q"])"),
            // A field missing, or of the wrong type.
            std::string(R"({"key":"q","ctrl":true,"shift":false,"alt":false,"meta":false})"),
            std::string(
                R"({"key":7,"ctrl":true,"shift":false,"alt":false,"meta":false,"cancelled":true})"),
            std::string(
                R"({"key":"q","ctrl":1,"shift":false,"alt":false,"meta":false,"cancelled":true})"),
            // A key name no keyboard has, and a report longer than any the script makes.
            report(std::string(65, 'k'), "", true),
            report("q", "", true) + std::string(kMaxPageKeyBytes, ' '),
        }) {
        EXPECT_EQ(readPageKey(text), std::nullopt) << text;
    }
}

TEST(PageKeys, HistoryKeysMoveOnlyWhenThePageLetThemGoBy) {
    struct Row {
        const char* key;
        const char* modifiers;
        bool cancelled;
        // Holds nullopt where the key must not move through the history.
        std::optional<HistoryStep> expected;
    };
    for (const Row& row : {
             Row{"ArrowLeft", "alt", false, HistoryStep::Back},
             Row{"ArrowRight", "alt", false, HistoryStep::Forward},
             Row{"BrowserBack", "", false, HistoryStep::Back},
             Row{"BrowserForward", "", false, HistoryStep::Forward},
             // Cancelled by the page: its own.
             Row{"ArrowLeft", "alt", true, std::nullopt},
             Row{"BrowserBack", "", true, std::nullopt},
             // Other modifiers make other shortcuts, and the arrows alone move the caret.
             Row{"ArrowLeft", "alt shift", false, std::nullopt},
             Row{"ArrowLeft", "ctrl alt", false, std::nullopt},
             Row{"ArrowRight", "alt meta", false, std::nullopt},
             Row{"BrowserBack", "ctrl", false, std::nullopt},
             Row{"BrowserForward", "alt", false, std::nullopt},
             Row{"ArrowLeft", "", false, std::nullopt},
             Row{"Backspace", "", false, std::nullopt},
             Row{"Left", "alt", false, std::nullopt},
         }) {
        const auto key = readPageKey(report(row.key, row.modifiers, row.cancelled));
        // Stops the test here, because the next line dereferences the optional.
        ASSERT_TRUE(key.has_value()) << row.key;
        EXPECT_EQ(historyStepFor(*key), row.expected)
            << row.key << " " << row.modifiers << " " << row.cancelled;
    }
}

}  // namespace
}  // namespace halvardine::desktop
