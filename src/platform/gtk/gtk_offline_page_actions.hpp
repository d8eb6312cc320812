#pragma once

#include <webkit2/webkit2.h>

namespace halvardine::platform::gtk {

class NativeWindow;

// Tells the shell when the user presses a button of its offline page that asks it to act
// (desktop::OfflinePageAction): registers, in the given script world of the top frame, the
// script that sees the press and its message handler. The handler goes with the web view's
// other handlers when the window is detached.
void watchOfflinePageActions(NativeWindow& window, WebKitUserContentManager* manager,
                             const char* world);

}  // namespace halvardine::platform::gtk
