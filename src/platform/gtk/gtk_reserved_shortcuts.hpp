#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace halvardine::platform::gtk {

struct NativeWindow;

// Quit, Close Window and Full Screen work whatever the page does with their keys: the
// page sees the key first, as browsers let it see their reserved shortcuts, and when it
// cancelled the key the shell carries out the shortcut all the same. Keys the page did
// not cancel come back to the window from the web view and reach the menu's
// accelerators the usual way, so each shortcut runs once either way.
//
// Registers, in the given script world of the top frame, the script that reports
// cancelled keys, and its message handler.
void watchCancelledKeys(NativeWindow& window, WebKitUserContentManager* manager, const char* world);

// While the page's process hangs, keys sent to it never come back, so the shortcuts
// could not wait for it. Called for every key press on the window before the web view
// sees it: a reserved shortcut is carried out at once when the engine already knows the
// page does not answer (true: the key goes no further); otherwise it is remembered until
// the page answers it.
bool reservedKeyPressed(NativeWindow& window, const GdkEventKey* event);
// The engine found the page not answering: a reserved shortcut it swallowed in the last
// seconds is carried out now, and its press, should the page hand it back later, is
// dropped.
void carryOutWaitingReservedKey(NativeWindow& window);

}  // namespace halvardine::platform::gtk
