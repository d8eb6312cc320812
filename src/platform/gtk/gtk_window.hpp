#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "desktop/backend.hpp"
#include "desktop/context_menu.hpp"

namespace halvardine::platform::gtk {

class AddressHandoff;
class Backend;
class FileDrags;
class PageEscape;
class PageKeys;
class PageProcess;
class ReservedShortcuts;
class WindowFacts;

// One native window: a GtkWindow holding the menu bar above a WebKitWebView that
// fills the rest, so the web view's allocation is exactly the content size.
//
// Each feature that remembers something between the toolkit's signals keeps it in an
// object of its own, which connects those signals and takes them away again in its
// detach(): what the page did with the user's keys, the Escape that ends the page's pointer
// lock, the mail and phone addresses the user follows, the window's facts, file drags, and
// the page's process with its prompt. The features that remember nothing connect their
// signals to the window and go with its own detach().
class NativeWindow {
  public:
    NativeWindow(Backend& backend, const desktop::WindowSetup& setup, GMenuModel* menuModel);
    ~NativeWindow();
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    const std::string& label() const { return label_; }
    // The GtkWindow.
    GtkWidget* widget() const { return widget_; }
    WebKitWebView* webView() const { return webView_; }
    // Where the window reports what happens to it and its page.
    desktop::EventSink& sink() const;
    GtkApplication* application() const;

    // The folder this launch last took an upload's files from; empty before the first.
    // Every window shares it, and it outlives each of them.
    std::string& lastUploadFolder() const;
    ReservedShortcuts& reservedShortcuts() { return *reservedShortcuts_; }
    PageEscape& pageEscape() { return *pageEscape_; }
    PageKeys& pageKeys() { return *pageKeys_; }
    PageProcess& pageProcess() { return *pageProcess_; }

    // Developer builds only: whether anything hears what became of the page's context
    // menus, and telling it.
    bool reportsContextMenus() const;
    void reportContextMenu(const desktop::ContextMenuReport& report) const;
    // Developer builds only: tells what listens that a text field of this window's page
    // made the app read its spelling dictionaries.
    void reportDictionariesRead() const;

    void evaluateScript(const std::string& script);
    // Tells the shell what the watchers saw of the window.
    void reportFact(const desktop::WindowFact& fact);
    void toggleFullscreen();
    // Stops the toolkit's signals from reaching the shell (used once the window is
    // destroyed, or the loop ended).
    void detach();

  private:
    static gboolean onDeleteEvent(GtkWidget*, GdkEvent*, NativeWindow* window);
    static void onDestroy(GtkWidget*, NativeWindow* window);
    static gboolean onKeyPress(GtkWidget* widget, GdkEventKey* event, NativeWindow* window);
    static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, NativeWindow* window);

    Backend& backend_;
    std::string label_;
    GtkWidget* widget_ = nullptr;
    WebKitWebView* webView_ = nullptr;
    bool fullscreen_ = false;
    std::unique_ptr<ReservedShortcuts> reservedShortcuts_;
    std::unique_ptr<PageEscape> pageEscape_;
    std::unique_ptr<PageKeys> pageKeys_;
    std::unique_ptr<AddressHandoff> addressHandoff_;
    std::unique_ptr<WindowFacts> facts_;
    // Only where the window's settings let files be dropped on it.
    std::unique_ptr<FileDrags> fileDrags_;
    std::unique_ptr<PageProcess> pageProcess_;
};

}  // namespace halvardine::platform::gtk
