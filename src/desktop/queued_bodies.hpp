#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace halvardine::desktop {

// The most bytes of request bodies that may wait for the worker pool, or be parsed on
// it, for one web view and for all of them. A page can send large bodies faster than
// the workers parse them, and each one waiting holds its text (and, once parsed,
// several times as much): 64 MiB is four bodies at the transport's limit, which no
// page of the app needs at once, and twice that bounds every window together.
inline constexpr std::size_t kMaxQueuedBytesPerWebView = std::size_t{64} << 20;
inline constexpr std::size_t kMaxQueuedBytes = std::size_t{128} << 20;

// Counts the bytes of the bodies handed to the worker pool until their results are back,
// so that a body over either bound is refused at once instead of queued. Used on the
// main thread only.
class QueuedBodies {
  public:
    // Counts the bytes in when both bounds allow them; false, counting nothing, if not.
    bool reserve(std::string_view webViewLabel, std::size_t bytes);
    void release(std::string_view webViewLabel, std::size_t bytes);

    std::size_t total() const { return total_; }

  private:
    std::map<std::string, std::size_t, std::less<>> perWebView_;
    std::size_t total_ = 0;
};

}  // namespace halvardine::desktop
