#pragma once

#include <mutex>
#include <string>

namespace halvardine::policy {

// A web view's link to the window that holds it. The label is read under the
// mutex, because a web view can move to another window while calls are checked.
struct WindowReference {
    mutable std::mutex mutex;
    std::string windowLabel;
};

// The web view a call came from, as the gate sees it.
struct CallingWebView {
    std::string label;
    const WindowReference& window;
};

}  // namespace halvardine::policy
