/*
 * Turns the text a page's key script posts into a PageKey and matches that key against a small
 * table of history moves. Reading is strict: one missing or mistyped field drops the whole report,
 * so the matching step works on complete keys. Neither step keeps state between calls.
 */
#include "desktop/page_keys.hpp"

#include <nlohmann/json.hpp>

namespace halvardine::desktop {
namespace {

using nlohmann::json;

// A key name longer than this is not one the DOM gives.
constexpr std::size_t kMaxKeyNameBytes = 64;

struct HistoryKey {
    std::string_view key;
    bool alt = false;
    HistoryStep step;
};

// Alt is compared exactly, so ArrowLeft without Alt matches no row, and neither does BrowserBack
// with Alt held.
constexpr HistoryKey kHistoryKeys[] = {
    {.key = "ArrowLeft", .alt = true, .step = HistoryStep::Back},
    {.key = "ArrowRight", .alt = true, .step = HistoryStep::Forward},
    {.key = "BrowserBack", .alt = false, .step = HistoryStep::Back},
    {.key = "BrowserForward", .alt = false, .step = HistoryStep::Forward},
};

// Absent and wrongly typed fields, such as 1 or "true", give nothing, which the caller can tell
// apart from a real false.
std::optional<bool> flag(const json& object, const char* name) {
    const auto found = object.find(name);
    if (found == object.end() || !found->is_boolean()) {
        return std::nullopt;
    }
    return found->get<bool>();
}

}  // namespace

std::optional<PageKey> readPageKey(std::string_view posted) {
    if (posted.size() > kMaxPageKeyBytes) {
        return std::nullopt;
    }
    // With exceptions turned off, malformed text parses to a discarded value, which the object
    // check below rejects.
    const json report = json::parse(posted, nullptr, false);
    if (!report.is_object()) {
        return std::nullopt;
    }
    const auto key = report.find("key");
    // The type is tested before get_ref, which throws on a value that is not a string.
    if (key == report.end() || !key->is_string() ||
        key->get_ref<const std::string&>().size() > kMaxKeyNameBytes) {
        return std::nullopt;
    }
    const auto ctrl = flag(report, "ctrl");
    const auto shift = flag(report, "shift");
    const auto alt = flag(report, "alt");
    const auto meta = flag(report, "meta");
    const auto cancelled = flag(report, "cancelled");
    if (!ctrl || !shift || !alt || !meta || !cancelled) {
        return std::nullopt;
    }
    return PageKey{.key = key->get<std::string>(),
                   .ctrl = *ctrl,
                   .shift = *shift,
                   .alt = *alt,
                   .meta = *meta,
                   .cancelled = *cancelled};
}

std::optional<HistoryStep> historyStepFor(const PageKey& key) {
    if (key.cancelled || key.ctrl || key.shift || key.meta) {
        return std::nullopt;
    }
    for (const HistoryKey& history : kHistoryKeys) {
        if (key.key == history.key && key.alt == history.alt) {
            return history.step;
        }
    }
    return std::nullopt;
}

}  // namespace halvardine::desktop
