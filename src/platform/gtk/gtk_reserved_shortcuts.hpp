#pragma once

#include <webkit2/webkit2.h>

namespace halvardine::platform::gtk {

struct GtkWindowHandle;

// Quit, Close Window and Full Screen work whatever the page does with their keys: the
// page sees the key first, as browsers let it see their reserved shortcuts, and when it
// cancelled the key the shell carries out the shortcut all the same. Keys the page did
// not cancel come back to the window from the web view and reach the menu's
// accelerators the usual way, so each shortcut runs once either way.
//
// Registers, in the given script world of the top frame, the script that reports
// cancelled keys, and its message handler.
void watchCancelledKeys(GtkWindowHandle& window, WebKitUserContentManager* manager,
                        const char* world);

}  // namespace halvardine::platform::gtk
