/*
 * Reports commits and finished loads to the hook, and hands scripts back for the caller to
 * evaluate, since nothing here runs one itself.
 */
#include "desktop/page_load_tracker.hpp"

#include <utility>

namespace halvardine::desktop {

PageLoadTracker::PageLoadTracker(PageLoadHook hook) : hook_(std::move(hook)) {}

std::optional<std::string> PageLoadTracker::runWhenFirstCommitted(std::string script) {
    if (waiting_) {
        waiting_->push_back(std::move(script));
        return std::nullopt;
    }
    return script;
}

std::vector<std::string> PageLoadTracker::committed(std::string_view address) {
    if (hook_) {
        hook_(address, PageLoadEvent::Started);
    }
    if (!waiting_) {
        return {};
    }
    std::vector<std::string> scripts = std::move(*waiting_);
    // A moved-from optional still holds a value, so without the reset hasCommitted() would stay
    // false and later scripts would wait forever.
    waiting_.reset();
    return scripts;
}

void PageLoadTracker::finished(std::string_view address) {
    if (hook_) {
        hook_(address, PageLoadEvent::Finished);
    }
}

}  // namespace halvardine::desktop
