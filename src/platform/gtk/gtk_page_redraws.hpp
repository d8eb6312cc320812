#pragma once

#include <webkit2/webkit2.h>

namespace halvardine::platform::gtk {

// Makes every redraw of a part of the web view, such as of what a closed menu, a dialog
// or another window uncovered, a redraw of the whole web view.
void redrawPageWhole(WebKitWebView* webView);

}  // namespace halvardine::platform::gtk
