#pragma once

#include <gtk/gtk.h>

#include "desktop/menu.hpp"
#include "platform/gtk/gtk_ref.hpp"

namespace halvardine::platform::gtk {

class Backend;

// Turns the menu into a GMenu model with app.* actions, named as the standard items name
// them, and their accelerators, laid out the way GNOME applications are
// (desktop::gnomeMenuLayout), with GTK's "_" mnemonics. Returns the model that each window
// packs as its menu bar.
GObjectPtr<GMenu> installMenuBar(Backend& backend, const desktop::Menu& menu);

// The About dialog of the About item: the product name and version, the default
// window icon, and an author and copyright line only when the record has them.
void showAboutDialog(Backend& backend, const desktop::Menu& menu);

}  // namespace halvardine::platform::gtk
