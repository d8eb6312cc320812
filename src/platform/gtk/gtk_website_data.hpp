#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/backend_events.hpp"

namespace halvardine::platform::gtk {

// The web context's website data, read and removed as desktop::Backend's
// readStoredCookies and clearWebsiteData describe. `done` runs once on the main thread.
void readStoredCookies(WebKitWebContext* context, const std::string& address,
                       std::function<void(std::vector<desktop::StoredCookie>)> done);
void clearWebsiteData(WebKitWebContext* context, std::function<bool(std::string_view site)> belongs,
                      std::function<void()> done);

}  // namespace halvardine::platform::gtk
