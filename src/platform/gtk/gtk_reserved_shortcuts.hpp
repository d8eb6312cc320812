#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "desktop/page_keys.hpp"

namespace halvardine::platform::gtk {

class NativeWindow;

// Quit, Close Window and Full Screen work whatever the page does with their keys, in
// whichever frame has the focus: the page sees the key first, as browsers let it see their
// reserved shortcuts, and when it cancelled the key (PageKeys tells) the shell carries out
// the shortcut all the same. Keys the page did not cancel come back to the window from the
// web view and reach the menu's accelerators the usual way, so each shortcut runs once
// either way. The shortcuts are those of the standard items marked reserved
// (desktop::StandardItem::reserved).
class ReservedShortcuts {
  public:
    explicit ReservedShortcuts(NativeWindow& window) : window_(window) {}
    ReservedShortcuts(const ReservedShortcuts&) = delete;
    ReservedShortcuts& operator=(const ReservedShortcuts&) = delete;

    // The page cancelled a key the user pressed: carried out when it is a reserved
    // shortcut.
    void pageCancelled(const desktop::PageKey& key);

    // While the page's process hangs, keys sent to it never come back, so the shortcuts
    // could not wait for it. Called for every key press on the window before the web view
    // sees it: a reserved shortcut is carried out at once when the engine already knows the
    // page does not answer (true: the key goes no further); otherwise it is remembered until
    // the page answers it.
    bool keyPressed(const GdkEventKey* event);
    // The engine found the page not answering: a reserved shortcut it swallowed in the last
    // seconds is carried out now, and its press, should the page hand it back later, is
    // dropped.
    void carryOutWaitingKey();

  private:
    NativeWindow& window_;
    // The last reserved shortcut sent to the page and not yet answered by it.
    struct WaitingKey {
        const char* action = nullptr;
        guint32 time = 0;
        gint64 pressedAt = 0;
    } waiting_;
    // The time of the last one the shell carried out for a page that did not answer.
    guint32 carriedOut_ = 0;
};

}  // namespace halvardine::platform::gtk
