/*
 * Decides for each web view label whether a diagnostic line is due, from the caller's time and
 * stored counts.
 */
#include "policy/diagnostic_throttle.hpp"

namespace halvardine::policy {

std::optional<std::uint64_t> DiagnosticThrottle::admit(std::string_view webViewLabel,
                                                       TimePoint now) {
    const std::lock_guard lock(mutex_);
    auto found = webViews_.find(webViewLabel);
    if (found == webViews_.end()) {
        webViews_.emplace(std::string(webViewLabel), WebViewLines{.lastWritten = now});
        return 0;
    }
    WebViewLines& lines = found->second;
    // Held-back calls leave lastWritten alone: after a line at 0 s, calls at 0.4 s and 0.9 s are
    // counted and one at 1 s returns 2.
    if (now - lines.lastWritten < kInterval) {
        ++lines.heldBack;
        return std::nullopt;
    }
    lines.lastWritten = now;
    const std::uint64_t heldBack = lines.heldBack;
    lines.heldBack = 0;
    return heldBack;
}

}  // namespace halvardine::policy
