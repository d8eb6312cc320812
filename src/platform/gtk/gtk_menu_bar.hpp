#pragma once

#include <gtk/gtk.h>

#include "desktop/menu.hpp"
#include "platform/gtk/gtk_ref.hpp"

namespace halvardine::platform::gtk {

class GtkBackend;

// Turns the menu into a GMenu model with app.* actions and their shortcuts, laid out
// the way GNOME applications are: Ctrl for Command, F11 for full screen, "_" mnemonics
// on every top-level menu, Maximize for Zoom, About in Help and Quit at the end of File.
// Items with no Linux counterpart (Services, Hide, Hide Others) are left out, and so is
// any menu left empty. Returns the model that each window packs as its menu bar.
GObjectPtr<GMenu> installMenuBar(GtkBackend& backend, const desktop::Menu& menu);

// The About dialog of the About item: the product name and version, the default
// window icon, and an author and copyright line only when the record has them.
void showAboutDialog(GtkBackend& backend, const desktop::Menu& menu);

}  // namespace halvardine::platform::gtk
