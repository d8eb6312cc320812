#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace halvardine::platform::gtk {

class NativeWindow;

// The first real Escape lets go of a pointer lock the shell granted, together with the
// page's own full screen, so that the pointer reaches the menu bar again at once.
//
// WebKitGTK's web view takes an Escape to leave a page's full screen and stops there: a
// pointer lock taken alongside stays until a second Escape, and while it stays, clicks on
// the menu bar and F10 open nothing. So on the first press the shell ends the lock itself,
// and the press goes on to the web view, which leaves full screen as usual. This piece can
// go once the engine releases both on one press.
class PageEscape {
  public:
    explicit PageEscape(NativeWindow& window);
    PageEscape(const PageEscape&) = delete;
    PageEscape& operator=(const PageEscape&) = delete;

    // The shell granted the page's document a pointer lock.
    void pointerLockGranted() { lockGranted_ = true; }
    // Called for every key press on the window before the web view sees it; the key always
    // goes on.
    void keyPressed(const GdkEventKey* event);

    // Stops the web view's loads from reaching this piece.
    void detach();

  private:
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, PageEscape* self);

    NativeWindow& window_;
    // A lock was granted since the top document was last replaced, and no Escape has
    // ended it since. The lock may have ended otherwise meanwhile: ending it again is
    // harmless.
    bool lockGranted_ = false;
};

}  // namespace halvardine::platform::gtk
