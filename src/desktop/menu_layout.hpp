#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "desktop/menu.hpp"

namespace halvardine::desktop {

// One item as a GNOME menu bar shows it.
struct LaidOutItem {
    MenuItemKind kind = MenuItemKind::Separator;
    // The standard item's action (StandardItem::action).
    std::string_view action;
    // With "&" before its mnemonic.
    std::string text;
    // GTK's name for the shortcut, Ctrl standing for Command; empty for none.
    std::string accelerator;
    friend bool operator==(const LaidOutItem&, const LaidOutItem&) = default;
};

struct LaidOutMenu {
    // With "&" before its mnemonic.
    std::string title;
    // Groups of items, each with at least one, that the bar divides with separators.
    std::vector<std::vector<LaidOutItem>> sections;
    friend bool operator==(const LaidOutMenu&, const LaidOutMenu&) = default;
};

// The menu as a GNOME user expects it: items with no counterpart there left out
// (GnomeItem::shown), GNOME's words and accelerators where they differ, About and Quit
// moved to the menus GNOME applications keep them in (the end of Help and of File, each in
// a section of its own, in a menu of that title added at the end when the bar has none),
// submenus left empty by that left out, so that none opens empty, and every top-level title
// given a mnemonic (Alt+F opens File). A default menu's title takes the letter its
// translation marks; any other title keeps a mark of its own, or takes its first letter
// that no default menu, in English or in the user's language, and no title before it uses.
// A default menu is known by its title in the user's language or in English, since a menu
// the application defines itself may use the English titles whatever the language.
std::vector<LaidOutMenu> gnomeMenuLayout(const Menu& menu);

// GTK's form of a text with "&" marks: "_" before the mnemonic, and a literal underscore
// doubled.
std::string underscoreMnemonic(std::string_view text);

// The record the About dialog shows: that of the menu's last About item that has one, or
// null.
const AboutRecord* aboutRecord(const Menu& menu);

}  // namespace halvardine::desktop
