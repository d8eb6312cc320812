#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/backend_events.hpp"

namespace halvardine::desktop {

// Called with the page's address when a navigation commits ("started") and when it has
// finished loading ("finished"). The shell registers none of its own.
using PageLoadHook = std::function<void(std::string_view address, PageLoadEvent event)>;

// Follows the page loads of one web view (GTK: load-changed with WEBKIT_LOAD_COMMITTED and
// WEBKIT_LOAD_FINISHED) and holds the scripts asked to run before the first page existed.
// Those wait in order until the first commit and are then handed out once; the list is
// gone for good after that, and a script asked for later runs at once. No event reaches
// the page. Used on the main thread only.
class PageLoadTracker {
  public:
    explicit PageLoadTracker(PageLoadHook hook = {});

    // The script to run now, or nothing when it has to wait for the first commit.
    std::optional<std::string> runWhenFirstCommitted(std::string script);

    // Calls the hook with "started", then returns the scripts to run now, in the order
    // they were asked for: the waiting ones at the first commit, none afterwards.
    std::vector<std::string> committed(std::string_view address);

    void finished(std::string_view address);

    bool hasCommitted() const { return !waiting_; }

  private:
    PageLoadHook hook_;
    // Present until the first commit.
    std::optional<std::vector<std::string>> waiting_{std::in_place};
};

}  // namespace halvardine::desktop
