#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "desktop/backend.hpp"
#include "desktop/file_drag_tracker.hpp"

namespace halvardine::platform::gtk {

class Backend;

// One native window: a GtkWindow holding the menu bar above a WebKitWebView that
// fills the rest, so the web view's allocation is exactly the content size.
struct NativeWindow {
    NativeWindow(Backend& backend, const desktop::WindowSetup& setup, GMenuModel* menuModel);
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    void evaluateScript(const std::string& script);
    // Tells the shell what the watchers saw of the window.
    void reportFact(const desktop::WindowFact& fact);
    void toggleFullscreen();
    // Stops the toolkit's signals from reaching the shell (used once the loop ended).
    void detach();

    Backend& backend;
    std::string label;
    GtkWidget* window = nullptr;
    WebKitWebView* webView = nullptr;
    bool fullscreen = false;
    // The prompt about a page that does not answer, while it shows.
    GtkWidget* prompt = nullptr;
    // The last reserved shortcut sent to the page and not yet answered by it, and the
    // time of the last one the shell carried out for a page that did not answer.
    struct ReservedKey {
        const char* action = nullptr;
        guint32 time = 0;
        gint64 pressedAt = 0;
    } reservedKey;
    guint32 reservedKeyCarriedOut = 0;

    // What the fact watchers remember between signals. Positions count only once the
    // window manager has shown the window: before that the toolkit reports where the
    // window would be unplaced, somewhere it never is on screen.
    bool placed = false;
    int lastContentWidth = -1;
    int lastContentHeight = -1;
    int lastFrameWidth = -1;
    int lastFrameHeight = -1;
    // The idle that reports a position whose resize the layout has yet to report.
    guint positionSource = 0;
    struct Drag {
        desktop::FileDragTracker tracker;
        // The idle that reports a leave no drop followed.
        guint leaveSource = 0;
    } drag;
};

}  // namespace halvardine::platform::gtk
