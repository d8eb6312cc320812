#include "platform/gtk/gtk_menu_bar.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "desktop/menu_layout.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

using desktop::MenuItemKind;

WebKitWebView* activeWebView(Backend& backend) {
    NativeWindow* window = backend.activeWindow();
    return window != nullptr ? window->webView : nullptr;
}

void runEditingCommand(Backend& backend, const char* command) {
    if (WebKitWebView* webView = activeWebView(backend)) {
        webkit_web_view_execute_editing_command(webView, command);
    }
}

void withActiveWindow(Backend& backend, void (*apply)(NativeWindow&)) {
    if (NativeWindow* window = backend.activeWindow()) {
        apply(*window);
    }
}

// What each item the GNOME menu bar shows does to the toolkit; the action's name is the
// standard item's.
struct ActionHandler {
    MenuItemKind kind;
    void (*activate)(Backend&);
};

constexpr ActionHandler kActions[] = {
    {MenuItemKind::About, [](Backend& backend) { backend.showAbout(); }},
    {MenuItemKind::Quit,
     [](Backend& backend) { g_application_quit(G_APPLICATION(backend.application())); }},
    {MenuItemKind::CloseWindow,
     [](Backend& backend) {
         withActiveWindow(backend, [](NativeWindow& w) { gtk_window_close(GTK_WINDOW(w.window)); });
     }},
    {MenuItemKind::Undo,
     [](Backend& backend) { runEditingCommand(backend, WEBKIT_EDITING_COMMAND_UNDO); }},
    {MenuItemKind::Redo,
     [](Backend& backend) { runEditingCommand(backend, WEBKIT_EDITING_COMMAND_REDO); }},
    {MenuItemKind::Cut,
     [](Backend& backend) { runEditingCommand(backend, WEBKIT_EDITING_COMMAND_CUT); }},
    {MenuItemKind::Copy,
     [](Backend& backend) { runEditingCommand(backend, WEBKIT_EDITING_COMMAND_COPY); }},
    {MenuItemKind::Paste,
     [](Backend& backend) { runEditingCommand(backend, WEBKIT_EDITING_COMMAND_PASTE); }},
    {MenuItemKind::SelectAll,
     [](Backend& backend) { runEditingCommand(backend, WEBKIT_EDITING_COMMAND_SELECT_ALL); }},
    {MenuItemKind::Minimize,
     [](Backend& backend) {
         withActiveWindow(backend,
                          [](NativeWindow& w) { gtk_window_iconify(GTK_WINDOW(w.window)); });
     }},
    {MenuItemKind::Maximize,
     [](Backend& backend) {
         withActiveWindow(backend, [](NativeWindow& w) {
             if (gtk_window_is_maximized(GTK_WINDOW(w.window))) {
                 gtk_window_unmaximize(GTK_WINDOW(w.window));
             } else {
                 gtk_window_maximize(GTK_WINDOW(w.window));
             }
         });
     }},
    {MenuItemKind::FullScreen,
     [](Backend& backend) {
         withActiveWindow(backend, [](NativeWindow& w) { w.toggleFullscreen(); });
     }},
};

void addActions(Backend& backend) {
    for (const ActionHandler& handler : kActions) {
        // The application keeps a reference of its own to each action.
        g_autoptr(GSimpleAction) action =
            g_simple_action_new(desktop::standardItem(handler.kind).action, nullptr);
        g_signal_connect(
            action, "activate", G_CALLBACK(+[](GSimpleAction* self, GVariant*, Backend* target) {
                const char* name = g_action_get_name(G_ACTION(self));
                for (const ActionHandler& candidate : kActions) {
                    if (g_strcmp0(desktop::standardItem(candidate.kind).action, name) == 0) {
                        candidate.activate(*target);
                    }
                }
            }),
            &backend);
        g_action_map_add_action(G_ACTION_MAP(backend.application()), G_ACTION(action));
    }
}

}  // namespace

GObjectPtr<GMenu> installMenuBar(Backend& backend, const desktop::Menu& menu) {
    addActions(backend);
    auto bar = adoptRef(g_menu_new());
    // Each menu keeps a reference of its own to the sections and submenus added to it.
    for (const desktop::LaidOutMenu& submenu : desktop::gnomeMenuLayout(menu)) {
        g_autoptr(GMenu) items = g_menu_new();
        for (const std::vector<desktop::LaidOutItem>& section : submenu.sections) {
            g_autoptr(GMenu) part = g_menu_new();
            for (const desktop::LaidOutItem& item : section) {
                const std::string action = "app." + std::string(item.action);
                g_menu_append(part, desktop::underscoreMnemonic(item.text).c_str(), action.c_str());
                if (!item.accelerator.empty()) {
                    const char* accels[] = {item.accelerator.c_str(), nullptr};
                    gtk_application_set_accels_for_action(backend.application(), action.c_str(),
                                                          accels);
                }
            }
            g_menu_append_section(items, nullptr, G_MENU_MODEL(part));
        }
        g_menu_append_submenu(bar.get(), desktop::underscoreMnemonic(submenu.title).c_str(),
                              G_MENU_MODEL(items));
    }
    return bar;
}

void showAboutDialog(Backend& backend, const desktop::Menu& menu) {
    const desktop::AboutRecord* record = desktop::aboutRecord(menu);
    GtkWidget* dialog = gtk_about_dialog_new();
    GtkAboutDialog* about = GTK_ABOUT_DIALOG(dialog);
    if (record != nullptr) {
        if (record->applicationName) {
            gtk_about_dialog_set_program_name(about, record->applicationName->c_str());
        }
        if (record->version) {
            gtk_about_dialog_set_version(about, record->version->c_str());
        }
        if (record->copyright) {
            gtk_about_dialog_set_copyright(about, record->copyright->c_str());
        }
        if (record->authors) {
            const char* authors[] = {record->authors->c_str(), nullptr};
            gtk_about_dialog_set_authors(about, authors);
        }
    }
    if (NativeWindow* parent = backend.activeWindow()) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent->window));
    }
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

}  // namespace halvardine::platform::gtk
