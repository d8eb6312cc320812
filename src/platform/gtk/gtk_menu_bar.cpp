#include "platform/gtk/gtk_menu_bar.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/translation.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

using desktop::MenuItemKind;

// How a menu item works on this platform: the action it triggers, GTK's word where the
// macOS one means nothing here, the accelerator where Linux convention differs from the
// menu's own shortcut, and the menu GNOME users look in when it is not the model's.
struct ItemBinding {
    MenuItemKind kind;
    const char* action;               // an app.* action; nullptr leaves the item out
    const char* label;                // untranslated; nullptr keeps the model's text
    const char* acceleratorOverride;  // nullptr derives it from the shortcut
    const char* submenu;              // a default menu's marked title; nullptr keeps the model's
};

constexpr ItemBinding kBindings[] = {
    {MenuItemKind::About, "about", nullptr, nullptr, desktop::kHelpMenu},
    {MenuItemKind::Services, nullptr, nullptr, nullptr, nullptr},
    {MenuItemKind::Hide, nullptr, nullptr, nullptr, nullptr},
    {MenuItemKind::HideOthers, nullptr, nullptr, nullptr, nullptr},
    {MenuItemKind::ShowAll, nullptr, nullptr, nullptr, nullptr},
    {MenuItemKind::BringAllToFront, nullptr, nullptr, nullptr, nullptr},
    {MenuItemKind::Quit, "quit", nullptr, nullptr, desktop::kFileMenu},
    {MenuItemKind::CloseWindow, "close-window", nullptr, nullptr, nullptr},
    {MenuItemKind::Undo, "undo", nullptr, nullptr, nullptr},
    {MenuItemKind::Redo, "redo", nullptr, nullptr, nullptr},
    {MenuItemKind::Cut, "cut", nullptr, nullptr, nullptr},
    {MenuItemKind::Copy, "copy", nullptr, nullptr, nullptr},
    {MenuItemKind::Paste, "paste", nullptr, nullptr, nullptr},
    {MenuItemKind::SelectAll, "select-all", nullptr, nullptr, nullptr},
    {MenuItemKind::Minimize, "minimize", nullptr, nullptr, nullptr},
    {MenuItemKind::Maximize, "maximize", desktop::trNoop("Ma&ximize"), nullptr, nullptr},
    {MenuItemKind::FullScreen, "fullscreen", nullptr, "F11", nullptr},
};

// Top-level menus whose mnemonic is fixed by GNOME convention: the first letter in English,
// the one each translation marks in its language. Any other menu takes the first letter of
// its title that none of these uses.
constexpr const char* kConventionalMenus[] = {desktop::kFileMenu, desktop::kEditMenu,
                                              desktop::kViewMenu, desktop::kWindowMenu,
                                              desktop::kHelpMenu};

// Whether a submenu's title is this default menu's, in the user's language or in English:
// a menu the application defines itself may use the English titles whatever the language.
bool isDefaultMenu(const std::string& title, const char* markedTitle) {
    return title == desktop::menuTitle(markedTitle) ||
           title == desktop::parseMnemonic(markedTitle).text;
}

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

// The menu as a GNOME user expects it: items with no Linux counterpart left out, About
// and Quit moved to the menus GNOME applications keep them in (Help, and the end of
// File), submenus left empty by that left out, so that none opens empty, and every
// top-level title given a mnemonic (Alt+F opens File).
struct LaidOutItem {
    const ItemBinding* binding;
    std::string text;
    std::optional<desktop::Shortcut> shortcut;
};
struct MenuLayout {
    std::string title;
    std::vector<std::vector<LaidOutItem>> sections;
};

// Closes the section being filled, if it has anything in it.
void endSection(MenuLayout& submenu, std::vector<LaidOutItem>& section) {
    if (!section.empty()) {
        submenu.sections.push_back(std::move(section));
        section.clear();
    }
}

std::string titleWithMnemonic(const std::string& title, std::string& lettersTaken) {
    if (desktop::parseMnemonic(title).mnemonic) {
        return title;
    }
    for (const char* conventional : kConventionalMenus) {
        if (title == desktop::menuTitle(conventional)) {
            return desktop::tr(conventional);
        }
        if (title == desktop::parseMnemonic(conventional).text) {
            return conventional;
        }
    }
    for (std::size_t i = 0; i < title.size(); ++i) {
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(title[i])));
        if (std::isalpha(static_cast<unsigned char>(letter)) &&
            lettersTaken.find(letter) == std::string::npos) {
            lettersTaken += letter;
            return title.substr(0, i) + "&" + title.substr(i);
        }
    }
    return title;
}

std::vector<MenuLayout> gnomeLayout(const desktop::Menu& menu) {
    std::vector<MenuLayout> layout;
    std::vector<std::pair<const char*, LaidOutItem>> moved;
    for (const desktop::Submenu& submenu : menu.submenus) {
        MenuLayout& laidOut = layout.emplace_back(MenuLayout{.title = submenu.title});
        std::vector<LaidOutItem> section;
        for (const desktop::MenuItem& item : submenu.items) {
            const ItemBinding* binding = bindingFor(item.kind);
            if (item.kind == MenuItemKind::Separator) {
                endSection(laidOut, section);
            } else if (binding != nullptr && binding->action != nullptr) {
                LaidOutItem entry{
                    .binding = binding,
                    .text = binding->label != nullptr ? desktop::tr(binding->label) : item.text,
                    .shortcut = item.shortcut};
                if (binding->submenu != nullptr &&
                    !isDefaultMenu(submenu.title, binding->submenu)) {
                    moved.emplace_back(binding->submenu, std::move(entry));
                } else {
                    section.push_back(std::move(entry));
                }
            }
        }
        endSection(laidOut, section);
    }
    // A moved item gets a section of its own at the end of its new menu.
    for (auto& [title, entry] : moved) {
        // clang before 16 cannot capture a structured binding.
        const char* markedTitle = title;
        auto target = std::find_if(layout.begin(), layout.end(), [&](const MenuLayout& submenu) {
            return isDefaultMenu(submenu.title, markedTitle);
        });
        if (target == layout.end()) {
            target =
                layout.insert(layout.end(), MenuLayout{.title = desktop::menuTitle(markedTitle)});
        }
        target->sections.push_back({std::move(entry)});
    }
    std::erase_if(layout, [](const MenuLayout& submenu) { return submenu.sections.empty(); });
    std::string lettersTaken;
    // Both the English and the translated mnemonics are kept clear of, as either title
    // may be in the bar.
    for (const char* conventional : kConventionalMenus) {
        for (const char* marked : {conventional, desktop::tr(conventional)}) {
            const desktop::MnemonicText parsed = desktop::parseMnemonic(marked);
            if (parsed.mnemonic) {
                lettersTaken += static_cast<char>(
                    std::tolower(static_cast<unsigned char>(parsed.text[*parsed.mnemonic])));
            }
        }
    }
    for (MenuLayout& submenu : layout) {
        submenu.title = titleWithMnemonic(submenu.title, lettersTaken);
    }
    return layout;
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
    {"maximize",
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
        // The application keeps a reference of its own to each action.
        g_autoptr(GSimpleAction) action = g_simple_action_new(handler.name, nullptr);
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
    }
}

}  // namespace

GObjectPtr<GMenu> installMenuBar(GtkBackend& backend, const desktop::Menu& menu) {
    addActions(backend);
    auto bar = adoptRef(g_menu_new());
    // Each menu keeps a reference of its own to the sections and submenus added to it.
    for (const MenuLayout& submenu : gnomeLayout(menu)) {
        g_autoptr(GMenu) items = g_menu_new();
        for (const std::vector<LaidOutItem>& section : submenu.sections) {
            g_autoptr(GMenu) part = g_menu_new();
            for (const LaidOutItem& item : section) {
                const std::string action = std::string("app.") + item.binding->action;
                g_menu_append(part, gtkLabel(item.text).c_str(), action.c_str());
                const std::string accel = accelerator(*item.binding, item.shortcut);
                if (!accel.empty()) {
                    const char* accels[] = {accel.c_str(), nullptr};
                    gtk_application_set_accels_for_action(backend.application(), action.c_str(),
                                                          accels);
                }
            }
            g_menu_append_section(items, nullptr, G_MENU_MODEL(part));
        }
        g_menu_append_submenu(bar.get(), gtkLabel(submenu.title).c_str(), G_MENU_MODEL(items));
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
