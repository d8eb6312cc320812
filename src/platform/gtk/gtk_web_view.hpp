#pragma once

#include <webkit2/webkit2.h>

#include "desktop/backend.hpp"

namespace halvardine::platform::gtk {

struct NativeWindow;

// Creates the web view of a window: the user scripts, the message handler, and the
// watchers that put what the page does to the shell (loads and their failures, the
// page's decisions, the side buttons). The schemes are the shared web context's.
WebKitWebView* createWebView(NativeWindow& window, const desktop::WindowSetup& setup);

// The window a web view belongs to, or null once it is detached.
NativeWindow* windowOfWebView(WebKitWebView* webView);

// Stops the web view's signals from reaching the shell.
void detachWebView(NativeWindow& window);

}  // namespace halvardine::platform::gtk
