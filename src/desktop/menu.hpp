#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/package_identity.hpp"
#include "desktop/translation.hpp"

namespace halvardine::desktop {

enum class MenuItemKind {
    Separator,
    Copy,
    Cut,
    Paste,
    SelectAll,
    Undo,
    Redo,
    Minimize,
    Maximize,
    FullScreen,
    Hide,
    HideOthers,
    ShowAll,
    CloseWindow,
    Quit,
    About,
    Services,
    BringAllToFront,
};

// Modifier keys as the menu describes them; a backend maps Command to its own
// primary modifier (Control on Linux).
enum Modifier : std::uint8_t {
    kCommand = 1 << 0,
    kShift = 1 << 1,
    kOption = 1 << 2,
    kControl = 1 << 3,
};

struct Shortcut {
    std::uint8_t modifiers = 0;
    char key = 0;  // lower-case letter
    friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

// What the About panel shows; every field optional.
struct AboutRecord {
    std::optional<std::string> applicationName;
    std::optional<std::string> version;
    std::optional<std::string> shortVersion;
    std::optional<std::string> authors;
    std::optional<std::string> comments;
    std::optional<std::string> copyright;
    std::optional<std::string> license;
    std::optional<std::string> website;
    std::optional<std::string> websiteLabel;
    std::optional<std::string> credits;
};

struct MenuItem {
    MenuItemKind kind = MenuItemKind::Separator;
    std::string text;  // with "&" mnemonic marks, as in the defaults
    std::optional<Shortcut> shortcut;
    bool enabled = true;
    std::string id;
    std::optional<AboutRecord> about;
};

struct Submenu {
    std::string title;
    bool enabled = true;
    std::vector<MenuItem> items;
    std::string id;
};

struct Menu {
    std::vector<Submenu> submenus;
    std::string id;
};

// The default menu's titles, with the mnemonic each has in the menu bar. Translations
// mark a letter of their own, unique among the five.
// Translators: "&" comes before the letter that opens the menu with Alt; the five menu
// titles need five different letters.
inline constexpr const char* kFileMenu = trNoop("&File");
inline constexpr const char* kEditMenu = trNoop("&Edit");
inline constexpr const char* kViewMenu = trNoop("&View");
inline constexpr const char* kWindowMenu = trNoop("&Window");
inline constexpr const char* kHelpMenu = trNoop("&Help");

inline constexpr std::string_view kWindowMenuId = "__shell_window_menu__";
inline constexpr std::string_view kHelpMenuId = "__shell_help_menu__";

// How a GNOME desktop shows a standard item, where that differs from the menu's own.
struct GnomeItem {
    // False for an item with no counterpart there (Services, Hide and the like): it is
    // left out.
    bool shown = true;
    // GNOME's word where the menu's own means nothing there, untranslated, with its "&"
    // mark; nullptr keeps the item's text.
    const char* text = nullptr;
    // GTK's name for the accelerator where GNOME's convention differs from the item's
    // shortcut; nullptr derives it from the shortcut.
    const char* accelerator = nullptr;
    // The default menu GNOME users look for the item in, by its marked title (kHelpMenu);
    // nullptr keeps it in the menu that holds it.
    const char* menu = nullptr;
};

// A standard item, written once for each kind (menu.cpp): its text and shortcut when the
// application gives none, the action that carries it out, and how GNOME shows it.
struct StandardItem {
    MenuItemKind kind = MenuItemKind::Separator;
    // Untranslated, with "&" before its mnemonic and "%s" for the application's name;
    // nullptr for a separator.
    const char* text = nullptr;
    std::optional<Shortcut> shortcut;
    // The name a backend gives the item's action; nullptr for a separator.
    const char* action = nullptr;
    // The shortcut works whatever the page does with its key, and while the page does not
    // answer: the user can always quit, close the window and leave full screen.
    bool reserved = false;
    GnomeItem gnome;
};

// Every standard item, in the order of MenuItemKind.
std::span<const StandardItem> standardItems();
const StandardItem& standardItem(MenuItemKind kind);

// The text and shortcut an item of this kind takes when none is given. The
// application name fills the Hide, Quit and About texts.
std::string defaultItemText(MenuItemKind kind, std::string_view applicationName);
std::optional<Shortcut> defaultShortcut(MenuItemKind kind);

// Creates a standard item with its kind's defaults and a fresh id. Menu objects
// belong to the main thread: creating one elsewhere is fatal.
MenuItem makeItem(MenuItemKind kind, std::string_view applicationName);
Submenu makeSubmenu(std::string title, std::vector<MenuItem> items,
                    std::optional<std::string_view> fixedId = std::nullopt);

// The menu bar the application gets when it defines none of its own: the
// application, File, Edit, View, Window and Help submenus.
Menu buildDefaultMenu(const app::PackageIdentity& identity,
                      const std::optional<std::string>& publisher,
                      const std::optional<std::string>& copyright);

// Display text with its mnemonic: "&&" is a literal ampersand, "&x" marks x.
struct MnemonicText {
    std::string text;                     // with every mark removed
    std::optional<std::size_t> mnemonic;  // byte offset of the marked character
};
MnemonicText parseMnemonic(std::string_view text);

// A default menu's title in the user's language, without its mnemonic mark: "File" in
// English. The menu bar finds the mark again through the same marked title.
std::string menuTitle(const char* markedTitle);

}  // namespace halvardine::desktop
