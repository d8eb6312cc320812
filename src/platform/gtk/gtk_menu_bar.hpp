#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "desktop/menu.hpp"
#include "platform/gtk/gtk_ref.hpp"

namespace halvardine::platform::gtk {

class NativeWindow;

// The application's menu bar: the menu laid out the way GNOME applications are
// (desktop::gnomeMenuLayout) as a GMenu model with GTK's "_" mnemonics, and the app.*
// actions of its items, named as the standard items name them, with their accelerators.
// Each window packs the model above its web view; the actions work on the active window.
class MenuBar {
  public:
    // The window the user works in, or null when there is none.
    using ActiveWindow = std::function<NativeWindow*()>;

    // Adds the actions and their accelerators to the application, which keeps them.
    MenuBar(GtkApplication* application, const desktop::Menu& menu, ActiveWindow activeWindow);
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    GMenuModel* model() const { return G_MENU_MODEL(model_.get()); }

  private:
    // What an item's action does to the toolkit.
    struct Action {
        desktop::MenuItemKind kind;
        void (*activate)(MenuBar& bar);
    };
    static const Action kActions[];

    static void onActivate(GSimpleAction* action, GVariant*, MenuBar* self);
    void addActions();
    // The About dialog of the About item: the product name and version, the default
    // window icon, and an author and copyright line only when the record has them.
    void showAbout();

    GtkApplication* application_;
    const desktop::Menu& menu_;
    ActiveWindow activeWindow_;
    GObjectPtr<GMenu> model_;
};

}  // namespace halvardine::platform::gtk
