#pragma once

#include <webkit2/webkit2.h>

#include "platform/backend.hpp"

namespace halvardine::platform::gtk {

struct GtkWindowHandle;

// Creates the web view of a window: the user scripts, the "ipc" and page-asset
// schemes, the message handler and the rules for what the page may do.
WebKitWebView* createWebView(GtkWindowHandle& window, const WindowSetup& setup);

// Stops the web view's signals from reaching the shell.
void detachWebView(GtkWindowHandle& window);

// Size, position, scale, focus and appearance changes of the window, and file
// drags over its web view.
void connectWindowFacts(GtkWindowHandle& window, bool takeFileDrags);

// The desktop's light or dark preference as GTK knows it.
desktop::Theme desktopTheme();

}  // namespace halvardine::platform::gtk
