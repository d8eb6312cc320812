#include "platform/gtk/gtk_window.hpp"

#include <stdexcept>

#include "platform/gtk/gtk_address_handoff.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/gtk_file_chooser.hpp"
#include "platform/gtk/gtk_file_drags.hpp"
#include "platform/gtk/gtk_load_failures.hpp"
#include "platform/gtk/gtk_page_context_menu.hpp"
#include "platform/gtk/gtk_page_escape.hpp"
#include "platform/gtk/gtk_page_keys.hpp"
#include "platform/gtk/gtk_page_process.hpp"
#include "platform/gtk/gtk_reserved_shortcuts.hpp"
#include "platform/gtk/gtk_side_buttons.hpp"
#include "platform/gtk/gtk_web_view.hpp"
#include "platform/gtk/gtk_web_view_decisions.hpp"
#include "platform/gtk/gtk_window_facts.hpp"

namespace halvardine::platform::gtk {
namespace {

// The icon's images as pixbufs, smallest first. They read the program's own pixels and
// copy none.
GList* iconPixbufs(const app::WindowIcon& icon) {
    GList* pixbufs = nullptr;
    for (const app::WindowIconImage& image : icon.images) {
        pixbufs =
            g_list_prepend(pixbufs, gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB,
                                                             TRUE, 8, image.size, image.size,
                                                             image.size * 4, nullptr, nullptr));
    }
    return g_list_reverse(pixbufs);
}

}  // namespace

NativeWindow::NativeWindow(Backend& backend, const desktop::WindowSetup& setup,
                           GMenuModel* menuModel)
    : backend_(backend),
      label_(setup.settings.label),
      reservedShortcuts_(std::make_unique<ReservedShortcuts>(*this)),
      pageKeys_(std::make_unique<PageKeys>(*this)) {
    const app::WindowSettings& settings = setup.settings;

    // The default icon goes to every window that has none of its own: every size, so that
    // each window list picks the one it shows, also on a screen scaled twice. GTK keeps
    // references of its own to them.
    GList* icons = iconPixbufs(setup.icon);
    gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);

    webView_ = createWebView(*this, setup, backend_.webContext(), backend_.mockCaptureDevices());
    if (webView_ == nullptr) {
        throw std::runtime_error("failed to create the web view");
    }
    pageEscape_ = std::make_unique<PageEscape>(*this);
    // Before the decisions and load failures, which take the signals it watches.
    addressHandoff_ = std::make_unique<AddressHandoff>(*this);
    connectLoadFailures(*this);
    connectWebViewDecisions(*this);
    connectSideButtons(*this);
    connectPageContextMenu(*this);

    widget_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_application(GTK_WINDOW(widget_), application());
    gtk_window_set_title(GTK_WINDOW(widget_), settings.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(widget_), settings.resizable);
    gtk_window_set_decorated(GTK_WINDOW(widget_), settings.decorations);
    gtk_window_set_deletable(GTK_WINDOW(widget_), settings.closable);
    gtk_window_set_keep_above(GTK_WINDOW(widget_), settings.alwaysOnTop);
    gtk_window_set_keep_below(GTK_WINDOW(widget_), settings.alwaysOnBottom);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(widget_), settings.skipTaskbar);
    gtk_window_set_accept_focus(GTK_WINDOW(widget_), settings.focusable);
    gtk_window_set_focus_on_map(GTK_WINDOW(widget_), settings.focus);
    if (settings.visibleOnAllWorkspaces) {
        gtk_window_stick(GTK_WINDOW(widget_));
    }

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* menuBar = gtk_menu_bar_new_from_model(menuModel);
    gtk_box_pack_start(GTK_BOX(box), menuBar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(webView_), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(widget_), box);

    // Sizes are content sizes: the web view's. Its size request publishes the
    // minimum; the window's default size adds the menu bar's height.
    gtk_widget_set_size_request(GTK_WIDGET(webView_),
                                settings.minWidth ? static_cast<int>(*settings.minWidth) : -1,
                                settings.minHeight ? static_cast<int>(*settings.minHeight) : -1);
    gtk_widget_show_all(box);
    int menuBarHeight = 0;
    gtk_widget_get_preferred_height(menuBar, nullptr, &menuBarHeight);
    gtk_window_set_default_size(GTK_WINDOW(widget_), static_cast<int>(settings.width),
                                static_cast<int>(settings.height) + menuBarHeight);
    if (settings.maxWidth || settings.maxHeight) {
        GdkGeometry geometry{};
        geometry.max_width = settings.maxWidth ? static_cast<int>(*settings.maxWidth) : G_MAXSHORT;
        geometry.max_height =
            settings.maxHeight ? static_cast<int>(*settings.maxHeight) + menuBarHeight : G_MAXSHORT;
        gtk_window_set_geometry_hints(GTK_WINDOW(widget_), nullptr, &geometry, GDK_HINT_MAX_SIZE);
    }
    if (settings.x && settings.y) {
        gtk_window_move(GTK_WINDOW(widget_), static_cast<int>(*settings.x),
                        static_cast<int>(*settings.y));
    } else {
        gtk_window_set_position(GTK_WINDOW(widget_), GTK_WIN_POS_CENTER);
    }
    if (settings.maximized) {
        gtk_window_maximize(GTK_WINDOW(widget_));
    }
    if (settings.fullscreen) {
        gtk_window_fullscreen(GTK_WINDOW(widget_));
    }

    g_signal_connect(widget_, "delete-event", G_CALLBACK(onDeleteEvent), this);
    g_signal_connect(widget_, "destroy", G_CALLBACK(onDestroy), this);
    g_signal_connect(widget_, "key-press-event", G_CALLBACK(onKeyPress), this);
    g_signal_connect(widget_, "window-state-event", G_CALLBACK(onWindowState), this);
    facts_ = std::make_unique<WindowFacts>(*this);
    if (settings.dragDropEnabled) {
        fileDrags_ = std::make_unique<FileDrags>(*this);
    }
    connectFileChooser(*this);
    pageProcess_ = std::make_unique<PageProcess>(*this);

    if (settings.visible) {
        if (settings.focus) {
            gtk_window_present(GTK_WINDOW(widget_));
        } else {
            gtk_widget_show(widget_);
        }
    }
    gtk_widget_grab_focus(GTK_WIDGET(webView_));
    webkit_web_view_load_uri(webView_, setup.pageUrl.c_str());
}

NativeWindow::~NativeWindow() = default;

desktop::EventSink& NativeWindow::sink() const {
    return *backend_.sink_;
}

std::string& NativeWindow::lastUploadFolder() const {
    return backend_.lastUploadFolder_;
}

GtkApplication* NativeWindow::application() const {
    return backend_.application_.get();
}

bool NativeWindow::reportsContextMenus() const {
    return backend_.developerEvents_ != nullptr && backend_.developerEvents_->listening();
}

void NativeWindow::reportContextMenu(const desktop::ContextMenuReport& report) const {
    backend_.developerEvents_->contextMenu(label_, report);
}

void NativeWindow::reportDictionariesRead() const {
    if (backend_.developerEvents_ != nullptr) {
        backend_.developerEvents_->dictionariesRead(label_);
    }
}

gboolean NativeWindow::onDeleteEvent(GtkWidget*, GdkEvent*, NativeWindow* window) {
    // The window never closes by itself: the shell decides, and destroys it.
    window->sink().closeRequested(window->label_);
    return TRUE;
}

void NativeWindow::onDestroy(GtkWidget*, NativeWindow* window) {
    Backend& backend = window->backend_;
    const std::string label = window->label_;
    window->detach();
    backend.sink_->destroyed(label);
    backend.forgetWindow(label);  // deletes the window
}

// Shortcuts would fire before the focused web view sees the key, so Ctrl+C/V/X/A
// and every key the page listens for would never reach it. The web view tries
// first; WebKitGTK hands keys it did not use back to the window, and only then do
// mnemonics and the menu's accelerators run.
gboolean NativeWindow::onKeyPress(GtkWidget* widget, GdkEventKey* event, NativeWindow* window) {
    window->pageEscape_->keyPressed(event);
    if (window->reservedShortcuts_->keyPressed(event)) {
        return TRUE;
    }
    GtkWindow* toplevel = GTK_WINDOW(widget);
    if (gtk_window_propagate_key_event(toplevel, event)) {
        return TRUE;
    }
    gtk_window_activate_key(toplevel, event);
    return TRUE;
}

gboolean NativeWindow::onWindowState(GtkWidget*, GdkEventWindowState* event, NativeWindow* window) {
    window->fullscreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return FALSE;
}

void NativeWindow::evaluateScript(const std::string& script) {
    webkit_web_view_evaluate_javascript(webView_, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

void NativeWindow::reportFact(const desktop::WindowFact& fact) {
    sink().windowFact(label_, fact);
}

void NativeWindow::toggleFullscreen() {
    if (fullscreen_) {
        gtk_window_unfullscreen(GTK_WINDOW(widget_));
    } else {
        gtk_window_fullscreen(GTK_WINDOW(widget_));
    }
}

void NativeWindow::detach() {
    facts_->detach();
    if (fileDrags_ != nullptr) {
        fileDrags_->detach();
    }
    pageProcess_->detach();
    pageEscape_->detach();
    pageKeys_->detach();
    addressHandoff_->detach();
    g_signal_handlers_disconnect_by_data(widget_, this);
    g_signal_handlers_disconnect_by_data(webView_, this);
    detachWebView(*this);
    // A page's process that does not answer would not notice the window going away, and
    // would outlive the app for a while: it is ended now, its end reported to no one.
    if (!webkit_web_view_get_is_web_process_responsive(webView_)) {
        webkit_web_view_terminate_web_process(webView_);
    }
}

}  // namespace halvardine::platform::gtk
