#pragma once

#include <webkit2/webkit2.h>

#include "desktop/backend.hpp"

namespace halvardine::platform::gtk {

class NativeWindow;

// The script world of the relay and the offline page's buttons, with their message
// handlers. Only the shell's own scripts run there, in the top frame, out of the page's
// reach; those of every frame have a world of their own (kFrameWorld).
inline constexpr const char* kShellWorld = "halvardine-shell";

// Creates the web view of a window in the shared web context, which holds the schemes,
// with the user scripts, the message handler and the watcher of the page's loads. The
// window connects the watchers of the rest of what the page does.
WebKitWebView* createWebView(NativeWindow& window, const desktop::WindowSetup& setup,
                             WebKitWebContext* context, bool mockCaptureDevices);

// The window a web view belongs to, or null once it is detached.
NativeWindow* windowOfWebView(WebKitWebView* webView);

// Stops the web view's signals from reaching the shell.
void detachWebView(NativeWindow& window);

}  // namespace halvardine::platform::gtk
