/*
 * Keeps a byte count per label in step with one running total, so a successful reserve() needs one
 * release() of the same size.
 */
#include "desktop/queued_bodies.hpp"

#include <algorithm>

namespace halvardine::desktop {

bool QueuedBodies::reserve(std::string_view webViewLabel, std::size_t bytes) {
    auto found = perWebView_.find(webViewLabel);
    const std::size_t held = found == perWebView_.end() ? 0 : found->second;
    // Neither count exceeds its bound, so the subtractions cannot wrap, while adding a huge size
    // could. With 60 MiB held, 5 MiB is refused.
    if (bytes > kMaxQueuedBytesPerWebView - held || bytes > kMaxQueuedBytes - total_) {
        return false;
    }
    if (found == perWebView_.end()) {
        found = perWebView_.emplace(std::string(webViewLabel), 0).first;
    }
    found->second += bytes;
    total_ += bytes;
    return true;
}

void QueuedBodies::release(std::string_view webViewLabel, std::size_t bytes) {
    const auto found = perWebView_.find(webViewLabel);
    if (found == perWebView_.end()) {
        return;
    }
    const std::size_t released = std::min(bytes, found->second);
    found->second -= released;
    total_ -= released;
    if (found->second == 0) {
        perWebView_.erase(found);
    }
}

}  // namespace halvardine::desktop
