#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvardine::desktop {

// Things a window, a web view or the application hands out by id and releases at
// exit. Nothing in this application allocates any; the tables exist so the exit
// clean-up keeps its order when something does.
class ResourceTable {
  public:
    void releaseAll() { released_ = true; }
    bool released() const { return released_; }

  private:
    bool released_ = false;
};

struct WebViewEntry {
    std::string label;
    std::string windowLabel;
    ResourceTable resources;
};

struct WindowEntry {
    std::string label;
    std::vector<std::string> webViewLabels;
    ResourceTable resources;
};

// The windows and web views that exist, by label. Guarded by one mutex, since
// worker threads may read it while the main thread changes it.
class WindowRegistry {
  public:
    void add(WindowEntry window, std::vector<WebViewEntry> webViews);
    // Removes a window and every web view it hosted; true when none is left.
    bool removeWindow(std::string_view label);
    bool hasWindow(std::string_view label) const;
    std::optional<std::string> windowOfWebView(std::string_view webViewLabel) const;
    std::size_t windowCount() const;
    // Releases the resource tables of every window, then of every web view.
    void releaseResources();

  private:
    mutable std::mutex mutex_;
    std::map<std::string, WindowEntry, std::less<>> windows_;
    std::map<std::string, WebViewEntry, std::less<>> webViews_;
};

}  // namespace halvardine::desktop
