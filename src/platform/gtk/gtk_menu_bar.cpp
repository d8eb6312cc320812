#include "platform/gtk/gtk_menu_bar.hpp"

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

using desktop::MenuItemKind;

// How a menu item works on this platform: the action it triggers, and the
// accelerator when Linux convention differs from the menu's own shortcut.
struct ItemBinding {
    MenuItemKind kind;
    const char* action;               // an app.* action; nullptr leaves the item out
    const char* acceleratorOverride;  // nullptr derives it from the shortcut
};

constexpr ItemBinding kBindings[] = {
    {MenuItemKind::About, "about", nullptr},
    {MenuItemKind::Services, nullptr, nullptr},
    {MenuItemKind::Hide, nullptr, nullptr},
    {MenuItemKind::HideOthers, nullptr, nullptr},
    {MenuItemKind::ShowAll, nullptr, nullptr},
    {MenuItemKind::BringAllToFront, nullptr, nullptr},
    {MenuItemKind::Quit, "quit", nullptr},
    {MenuItemKind::CloseWindow, "close-window", nullptr},
    {MenuItemKind::Undo, "undo", nullptr},
    {MenuItemKind::Redo, "redo", nullptr},
    {MenuItemKind::Cut, "cut", nullptr},
    {MenuItemKind::Copy, "copy", nullptr},
    {MenuItemKind::Paste, "paste", nullptr},
    {MenuItemKind::SelectAll, "select-all", nullptr},
    {MenuItemKind::Minimize, "minimize", nullptr},
    {MenuItemKind::Maximize, "zoom", nullptr},
    {MenuItemKind::FullScreen, "fullscreen", "F11"},
};

const ItemBinding* bindingFor(MenuItemKind kind) {
    for (const ItemBinding& binding : kBindings) {
        if (binding.kind == kind) {
            return &binding;
        }
    }
    return nullptr;
}

std::string accelerator(const ItemBinding& binding,
                        const std::optional<desktop::Shortcut>& shortcut) {
    if (binding.acceleratorOverride != nullptr) {
        return binding.acceleratorOverride;
    }
    if (!shortcut) {
        return "";
    }
    std::string text;
    if (shortcut->modifiers & desktop::kCommand)
        text += "<Primary>";
    if (shortcut->modifiers & desktop::kControl)
        text += "<Control>";
    if (shortcut->modifiers & desktop::kShift)
        text += "<Shift>";
    if (shortcut->modifiers & desktop::kOption)
        text += "<Alt>";
    return text + shortcut->key;
}

// "&" marks become GTK's "_" mnemonic; a literal underscore is doubled.
std::string gtkLabel(const std::string& text) {
    const desktop::MnemonicText parsed = desktop::parseMnemonic(text);
    std::string label;
    for (std::size_t i = 0; i < parsed.text.size(); ++i) {
        if (parsed.mnemonic == i) {
            label += '_';
        }
        if (parsed.text[i] == '_') {
            label += '_';
        }
        label += parsed.text[i];
    }
    return label;
}

WebKitWebView* activeWebView(GtkBackend& backend) {
    GtkWindowHandle* window = backend.activeWindow();
    return window != nullptr ? window->webView : nullptr;
}

void runEditingCommand(GtkBackend& backend, const char* command) {
    if (WebKitWebView* webView = activeWebView(backend)) {
        webkit_web_view_execute_editing_command(webView, command);
    }
}

void withActiveWindow(GtkBackend& backend, void (*apply)(GtkWindowHandle&)) {
    if (GtkWindowHandle* window = backend.activeWindow()) {
        apply(*window);
    }
}

struct ActionHandler {
    const char* name;
    void (*activate)(GtkBackend&);
};

constexpr ActionHandler kActions[] = {
    {"about", [](GtkBackend& backend) { backend.showAbout(); }},
    {"quit", [](GtkBackend& backend) { g_application_quit(G_APPLICATION(backend.application())); }},
    {"close-window",
     [](GtkBackend& backend) {
         withActiveWindow(backend,
                          [](GtkWindowHandle& w) { gtk_window_close(GTK_WINDOW(w.window)); });
     }},
    {"undo", [](GtkBackend& backend) { runEditingCommand(backend, WEBKIT_EDITING_COMMAND_UNDO); }},
    {"redo", [](GtkBackend& backend) { runEditingCommand(backend, WEBKIT_EDITING_COMMAND_REDO); }},
    {"cut", [](GtkBackend& backend) { runEditingCommand(backend, WEBKIT_EDITING_COMMAND_CUT); }},
    {"copy", [](GtkBackend& backend) { runEditingCommand(backend, WEBKIT_EDITING_COMMAND_COPY); }},
    {"paste",
     [](GtkBackend& backend) { runEditingCommand(backend, WEBKIT_EDITING_COMMAND_PASTE); }},
    {"select-all",
     [](GtkBackend& backend) { runEditingCommand(backend, WEBKIT_EDITING_COMMAND_SELECT_ALL); }},
    {"minimize",
     [](GtkBackend& backend) {
         withActiveWindow(backend,
                          [](GtkWindowHandle& w) { gtk_window_iconify(GTK_WINDOW(w.window)); });
     }},
    {"zoom",
     [](GtkBackend& backend) {
         withActiveWindow(backend, [](GtkWindowHandle& w) {
             if (gtk_window_is_maximized(GTK_WINDOW(w.window))) {
                 gtk_window_unmaximize(GTK_WINDOW(w.window));
             } else {
                 gtk_window_maximize(GTK_WINDOW(w.window));
             }
         });
     }},
    {"fullscreen",
     [](GtkBackend& backend) {
         withActiveWindow(backend, [](GtkWindowHandle& w) { w.toggleFullscreen(); });
     }},
};

void addActions(GtkBackend& backend) {
    for (const ActionHandler& handler : kActions) {
        GSimpleAction* action = g_simple_action_new(handler.name, nullptr);
        g_signal_connect(action, "activate",
                         G_CALLBACK(+[](GSimpleAction* self, GVariant*, GtkBackend* target) {
                             const char* name = g_action_get_name(G_ACTION(self));
                             for (const ActionHandler& candidate : kActions) {
                                 if (g_strcmp0(candidate.name, name) == 0) {
                                     candidate.activate(*target);
                                 }
                             }
                         }),
                         &backend);
        g_action_map_add_action(G_ACTION_MAP(backend.application()), G_ACTION(action));
        g_object_unref(action);
    }
}

}  // namespace

GMenu* installMenuBar(GtkBackend& backend, const desktop::Menu& menu) {
    addActions(backend);
    GMenu* bar = g_menu_new();
    for (const desktop::Submenu& submenu : menu.submenus) {
        GMenu* items = g_menu_new();
        GMenu* section = g_menu_new();
        for (const desktop::MenuItem& item : submenu.items) {
            if (item.kind == MenuItemKind::Separator) {
                if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) {
                    g_menu_append_section(items, nullptr, G_MENU_MODEL(section));
                    g_object_unref(section);
                    section = g_menu_new();
                }
                continue;
            }
            const ItemBinding* binding = bindingFor(item.kind);
            if (binding == nullptr || binding->action == nullptr) {
                continue;
            }
            const std::string action = std::string("app.") + binding->action;
            g_menu_append(section, gtkLabel(item.text).c_str(), action.c_str());
            const std::string accel = accelerator(*binding, item.shortcut);
            if (!accel.empty()) {
                const char* accels[] = {accel.c_str(), nullptr};
                gtk_application_set_accels_for_action(backend.application(), action.c_str(),
                                                      accels);
            }
        }
        if (g_menu_model_get_n_items(G_MENU_MODEL(section)) > 0) {
            g_menu_append_section(items, nullptr, G_MENU_MODEL(section));
        }
        g_object_unref(section);
        g_menu_append_submenu(bar, gtkLabel(submenu.title).c_str(), G_MENU_MODEL(items));
        g_object_unref(items);
    }
    return bar;
}

void showAboutDialog(GtkBackend& backend, const desktop::Menu& menu) {
    const desktop::AboutRecord* record = nullptr;
    for (const desktop::Submenu& submenu : menu.submenus) {
        for (const desktop::MenuItem& item : submenu.items) {
            if (item.kind == MenuItemKind::About && item.about) {
                record = &*item.about;
            }
        }
    }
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
    if (GtkWindowHandle* parent = backend.activeWindow()) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), GTK_WINDOW(parent->window));
    }
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

}  // namespace halvardine::platform::gtk
