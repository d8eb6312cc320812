/*
 * Builds the application's menu model and the actions behind it. One table pairs each supported
 * menu item kind with what it does; addActions() registers an action for every entry, and all of
 * them share one handler, which finds its entry again by the action's name. The model refers to
 * the same actions by their prefixed names, so menu clicks, accelerators and activations from
 * elsewhere take the same path. The active window is asked for at the moment an action runs, never
 * remembered.
 */
#include "platform/gtk/gtk_menu_bar.hpp"

#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

#include "desktop/menu_layout.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

using desktop::MenuItemKind;

// Without an active window the command is dropped: the actions stay enabled even when there is
// nothing to edit.
void runEditingCommand(NativeWindow* window, const char* command) {
    if (window != nullptr) {
        webkit_web_view_execute_editing_command(window->webView(), command);
    }
}

GtkWindow* toplevel(NativeWindow* window) {
    return window != nullptr ? GTK_WINDOW(window->widget()) : nullptr;
}

}  // namespace

// The entries are lambdas without captures, so they convert to plain function pointers and get the
// menu bar as their argument. As the table is a member of MenuBar, they may use its private
// members. A new item kind needs an entry here, or its menu item has no action from this class to
// activate.
const MenuBar::Action MenuBar::kActions[] = {
    {MenuItemKind::About, [](MenuBar& bar) { bar.showAbout(); }},
    {MenuItemKind::Quit, [](MenuBar& bar) { g_application_quit(G_APPLICATION(bar.application_)); }},
    {MenuItemKind::CloseWindow,
     [](MenuBar& bar) {
         // Asks the window to close as its close button would, so its delete-event handlers still
         // have their say; Quit above ends the main loop without asking the windows.
         if (GtkWindow* window = toplevel(bar.activeWindow_())) {
             gtk_window_close(window);
         }
     }},
    {MenuItemKind::Undo,
     [](MenuBar& bar) { runEditingCommand(bar.activeWindow_(), WEBKIT_EDITING_COMMAND_UNDO); }},
    {MenuItemKind::Redo,
     [](MenuBar& bar) { runEditingCommand(bar.activeWindow_(), WEBKIT_EDITING_COMMAND_REDO); }},
    {MenuItemKind::Cut,
     [](MenuBar& bar) { runEditingCommand(bar.activeWindow_(), WEBKIT_EDITING_COMMAND_CUT); }},
    {MenuItemKind::Copy,
     [](MenuBar& bar) { runEditingCommand(bar.activeWindow_(), WEBKIT_EDITING_COMMAND_COPY); }},
    {MenuItemKind::Paste,
     [](MenuBar& bar) { runEditingCommand(bar.activeWindow_(), WEBKIT_EDITING_COMMAND_PASTE); }},
    {MenuItemKind::SelectAll,
     [](MenuBar& bar) {
         runEditingCommand(bar.activeWindow_(), WEBKIT_EDITING_COMMAND_SELECT_ALL);
     }},
    {MenuItemKind::Minimize,
     [](MenuBar& bar) {
         if (GtkWindow* window = toplevel(bar.activeWindow_())) {
             gtk_window_iconify(window);
         }
     }},
    {MenuItemKind::Maximize,
     [](MenuBar& bar) {
         if (GtkWindow* window = toplevel(bar.activeWindow_())) {
             // One item serves both ways: a maximized window is restored, any other is maximized.
             if (gtk_window_is_maximized(window)) {
                 gtk_window_unmaximize(window);
             } else {
                 gtk_window_maximize(window);
             }
         }
     }},
    {MenuItemKind::FullScreen,
     [](MenuBar& bar) {
         if (NativeWindow* window = bar.activeWindow_()) {
             window->toggleFullscreen();
         }
     }},
};

// The menu is kept by reference and read again by showAbout(), and the actions hold a bare pointer
// to this object, so the menu must outlive the menu bar, and the menu bar every activation.
MenuBar::MenuBar(GtkApplication* application, const desktop::Menu& menu, ActiveWindow activeWindow)
    : application_(application),
      menu_(menu),
      activeWindow_(std::move(activeWindow)),
      model_(adoptRef(g_menu_new())) {
    addActions();
    // Each menu keeps a reference of its own to the sections and submenus added to it.
    for (const desktop::LaidOutMenu& submenu : desktop::gnomeMenuLayout(menu_)) {
        g_autoptr(GMenu) items = g_menu_new();
        for (const std::vector<desktop::LaidOutItem>& section : submenu.sections) {
            g_autoptr(GMenu) part = g_menu_new();
            for (const desktop::LaidOutItem& item : section) {
                // The model needs the "app." prefix to find an action in the application, while
                // the action itself is registered without it: "quit" is added by addActions() and
                // named "app.quit" here.
                const std::string action = "app." + std::string(item.action);
                g_menu_append(part, desktop::underscoreMnemonic(item.text).c_str(), action.c_str());
                if (!item.accelerator.empty()) {
                    // GTK reads the list up to the closing null, and setting it replaces the
                    // accelerators the action had before.
                    const char* accels[] = {item.accelerator.c_str(), nullptr};
                    gtk_application_set_accels_for_action(application_, action.c_str(), accels);
                }
            }
            // A section without a label gets no heading; GTK sets it apart from its neighbours
            // with a separator.
            g_menu_append_section(items, nullptr, G_MENU_MODEL(part));
        }
        g_menu_append_submenu(model_.get(), desktop::underscoreMnemonic(submenu.title).c_str(),
                              G_MENU_MODEL(items));
    }
}

void MenuBar::onActivate(GSimpleAction* action, GVariant*, MenuBar* self) {
    const char* name = g_action_get_name(G_ACTION(action));
    // The loop does not stop at a match, so two kinds sharing an action name would both run.
    for (const Action& candidate : kActions) {
        if (g_strcmp0(desktop::standardItem(candidate.kind).action, name) == 0) {
            candidate.activate(*self);
        }
    }
}

void MenuBar::addActions() {
    for (const Action& handler : kActions) {
        // The application keeps a reference of its own to each action.
        g_autoptr(GSimpleAction) action =
            g_simple_action_new(desktop::standardItem(handler.kind).action, nullptr);
        g_signal_connect(action, "activate", G_CALLBACK(onActivate), this);
        g_action_map_add_action(G_ACTION_MAP(application_), G_ACTION(action));
    }
}

void MenuBar::showAbout() {
    const desktop::AboutRecord* record = desktop::aboutRecord(menu_);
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
            // The record's authors are one text, so they make a single entry of the list, which
            // ends with a null.
            const char* authors[] = {record->authors->c_str(), nullptr};
            gtk_about_dialog_set_authors(about, authors);
        }
    }
    if (GtkWindow* parent = toplevel(activeWindow_())) {
        gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    }
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    // The dialog runs without blocking, so this returns at once and any response, closing
    // included, destroys it. The handler's first argument is the dialog itself, which is all
    // gtk_widget_destroy needs.
    g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show(dialog);
}

}  // namespace halvardine::platform::gtk
