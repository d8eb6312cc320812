#pragma once

#include <webkit2/webkit2.h>

#include "desktop/backend.hpp"

namespace halvardine::platform::gtk {

struct GtkWindowHandle;

// Creates the web view of a window: the user scripts, the "ipc" and page-asset
// schemes, the message handler and the rules for what the page may do.
WebKitWebView* createWebView(GtkWindowHandle& window, const desktop::WindowSetup& setup);

// The window a web view belongs to, or null once it is detached.
GtkWindowHandle* windowOfWebView(WebKitWebView* webView);

// Stops the web view's signals from reaching the shell.
void detachWebView(GtkWindowHandle& window);

// Size, position, scale and focus changes of the window, and file drags over its web
// view. The desktop's theme is the backend's to watch (DesktopAppearance), for every window.
void connectWindowFacts(GtkWindowHandle& window, bool takeFileDrags);

}  // namespace halvardine::platform::gtk
