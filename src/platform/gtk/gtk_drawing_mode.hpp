#pragma once

#include <webkit2/webkit2.h>

namespace halvardine::platform::gtk {

// Picks how the engine draws the page from whether the screen keeps windows' pictures
// (a compositing manager does, as every Wayland compositor does), and picks again when
// that changes.
void followScreenCompositing(WebKitWebView* webView);

}  // namespace halvardine::platform::gtk
