#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace halvardine::platform::gtk {

// Reads the origin of every document a web view shows, as desktop::Backend's
// readDocumentOrigins describes it, from the shell's isolated script world of the top
// frame. `done` runs once on the main thread.
void readDocumentOrigins(WebKitWebView* webView,
                         std::function<void(std::optional<std::vector<std::string>>)> done);

}  // namespace halvardine::platform::gtk
