#include "platform/gtk/gtk_window.hpp"

#include <stdexcept>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/gtk_file_chooser.hpp"
#include "platform/gtk/gtk_file_drags.hpp"
#include "platform/gtk/gtk_page_process.hpp"
#include "platform/gtk/gtk_reserved_shortcuts.hpp"
#include "platform/gtk/gtk_web_view.hpp"
#include "platform/gtk/gtk_window_facts.hpp"

namespace halvardine::platform::gtk {
namespace {

gboolean onDeleteEvent(GtkWidget*, GdkEvent*, NativeWindow* handle) {
    // The window never closes by itself: the shell decides, and destroys it.
    handle->backend.sink().closeRequested(handle->label);
    return TRUE;
}

void onDestroy(GtkWidget*, NativeWindow* handle) {
    Backend& backend = handle->backend;
    const std::string label = handle->label;
    handle->detach();
    backend.sink().destroyed(label);
    backend.forgetWindow(label);  // deletes handle
}

// Shortcuts would fire before the focused web view sees the key, so Ctrl+C/V/X/A
// and every key the page listens for would never reach it. The web view tries
// first; WebKitGTK hands keys it did not use back to the window, and only then do
// mnemonics and the menu's accelerators run.
gboolean onKeyPress(GtkWidget* widget, GdkEventKey* event, NativeWindow* handle) {
    if (reservedKeyPressed(*handle, event)) {
        return TRUE;
    }
    GtkWindow* window = GTK_WINDOW(widget);
    if (gtk_window_propagate_key_event(window, event)) {
        return TRUE;
    }
    gtk_window_activate_key(window, event);
    return TRUE;
}

gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, NativeWindow* handle) {
    handle->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    return FALSE;
}

GdkPixbuf* iconPixbuf(const app::WindowIcon& icon) {
    return gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                    app::WindowIcon::kWidth, app::WindowIcon::kHeight,
                                    app::WindowIcon::kWidth * 4, nullptr, nullptr);
}

}  // namespace

NativeWindow::NativeWindow(Backend& owner, const desktop::WindowSetup& setup, GMenuModel* menuModel)
    : backend(owner), label(setup.settings.label) {
    const app::WindowSettings& settings = setup.settings;

    // The default icon goes to every window that has none of its own; GTK keeps a
    // reference of its own to it.
    g_autoptr(GdkPixbuf) icon = iconPixbuf(setup.icon);
    if (icon != nullptr) {
        gtk_window_set_default_icon(icon);
    }

    webView = createWebView(*this, setup);
    if (webView == nullptr) {
        throw std::runtime_error("failed to create the web view");
    }

    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_application(GTK_WINDOW(window), backend.application());
    gtk_window_set_title(GTK_WINDOW(window), settings.title.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), settings.resizable);
    gtk_window_set_decorated(GTK_WINDOW(window), settings.decorations);
    gtk_window_set_deletable(GTK_WINDOW(window), settings.closable);
    gtk_window_set_keep_above(GTK_WINDOW(window), settings.alwaysOnTop);
    gtk_window_set_keep_below(GTK_WINDOW(window), settings.alwaysOnBottom);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), settings.skipTaskbar);
    gtk_window_set_accept_focus(GTK_WINDOW(window), settings.focusable);
    gtk_window_set_focus_on_map(GTK_WINDOW(window), settings.focus);
    if (settings.visibleOnAllWorkspaces) {
        gtk_window_stick(GTK_WINDOW(window));
    }

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    GtkWidget* menuBar = gtk_menu_bar_new_from_model(menuModel);
    gtk_box_pack_start(GTK_BOX(box), menuBar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(webView), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window), box);

    // Sizes are content sizes: the web view's. Its size request publishes the
    // minimum; the window's default size adds the menu bar's height.
    gtk_widget_set_size_request(GTK_WIDGET(webView),
                                settings.minWidth ? static_cast<int>(*settings.minWidth) : -1,
                                settings.minHeight ? static_cast<int>(*settings.minHeight) : -1);
    gtk_widget_show_all(box);
    int menuBarHeight = 0;
    gtk_widget_get_preferred_height(menuBar, nullptr, &menuBarHeight);
    gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(settings.width),
                                static_cast<int>(settings.height) + menuBarHeight);
    if (settings.maxWidth || settings.maxHeight) {
        GdkGeometry geometry{};
        geometry.max_width = settings.maxWidth ? static_cast<int>(*settings.maxWidth) : G_MAXSHORT;
        geometry.max_height =
            settings.maxHeight ? static_cast<int>(*settings.maxHeight) + menuBarHeight : G_MAXSHORT;
        gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MAX_SIZE);
    }
    if (settings.x && settings.y) {
        gtk_window_move(GTK_WINDOW(window), static_cast<int>(*settings.x),
                        static_cast<int>(*settings.y));
    } else {
        gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    }
    if (settings.maximized) {
        gtk_window_maximize(GTK_WINDOW(window));
    }
    if (settings.fullscreen) {
        gtk_window_fullscreen(GTK_WINDOW(window));
    }

    g_signal_connect(window, "delete-event", G_CALLBACK(onDeleteEvent), this);
    g_signal_connect(window, "destroy", G_CALLBACK(onDestroy), this);
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), this);
    g_signal_connect(window, "window-state-event", G_CALLBACK(onWindowState), this);
    connectWindowFacts(*this);
    if (settings.dragDropEnabled) {
        connectFileDrags(*this);
    }
    connectFileChooser(*this);
    connectPageProcess(*this);

    if (settings.visible) {
        if (settings.focus) {
            gtk_window_present(GTK_WINDOW(window));
        } else {
            gtk_widget_show(window);
        }
    }
    gtk_widget_grab_focus(GTK_WIDGET(webView));
    webkit_web_view_load_uri(webView, setup.pageUrl.c_str());
}

void NativeWindow::evaluateScript(const std::string& script) {
    webkit_web_view_evaluate_javascript(webView, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void NativeWindow::reportFact(const desktop::WindowFact& fact) {
    backend.sink().windowFact(label, fact);
}

void NativeWindow::toggleFullscreen() {
    if (fullscreen) {
        gtk_window_unfullscreen(GTK_WINDOW(window));
    } else {
        gtk_window_fullscreen(GTK_WINDOW(window));
    }
}

void NativeWindow::detach() {
    for (guint* source : {&drag.leaveSource, &positionSource}) {
        if (*source != 0) {
            g_source_remove(*source);
            *source = 0;
        }
    }
    hidePrompt(*this);
    g_signal_handlers_disconnect_by_data(window, this);
    g_signal_handlers_disconnect_by_data(webView, this);
    detachWebView(*this);
    // A page's process that does not answer would not notice the window going away, and
    // would outlive the app for a while: it is ended now, its end reported to no one.
    if (!webkit_web_view_get_is_web_process_responsive(webView)) {
        webkit_web_view_terminate_web_process(webView);
    }
}

}  // namespace halvardine::platform::gtk
