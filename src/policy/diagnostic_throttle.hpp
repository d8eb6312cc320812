#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace halvardine::policy {

// Bounds the diagnostic lines that page calls can make the shell write: at most one
// per web view per interval. Any page can send calls with a wrong invoke key in a
// loop, and one line for each would let it write to the user's journal without
// limit. The calls held back are counted and reported with the next line.
// Safe to use from several threads.
class DiagnosticThrottle {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds kInterval{1};

    // Whether a line may be written now for this web view: nothing when it is held
    // back, else the number of lines held back since the last one written.
    std::optional<std::uint64_t> admit(std::string_view webViewLabel, TimePoint now);

  private:
    struct WebViewLines {
        TimePoint lastWritten;
        std::uint64_t heldBack = 0;
    };
    std::mutex mutex_;
    std::map<std::string, WebViewLines, std::less<>> webViews_;
};

}  // namespace halvardine::policy
