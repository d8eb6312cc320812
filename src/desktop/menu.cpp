/*
 * Holds one compile-time table of standard menu items and builds menus from it as plain values.
 * makeItem looks a kind up in the table, fills its translated text with the application's name and
 * stamps it with the next number of a process-wide counter; makeSubmenu wraps finished items and
 * draws from the same counter. buildDefaultMenu combines the two into the whole menu bar. Item
 * texts keep their "&" marks, while default menu titles pass through parseMnemonic and lose
 * theirs.
 */
#include "desktop/menu.hpp"

#include <atomic>

#include "app/fatal.hpp"
#include "desktop/main_thread.hpp"
#include "desktop/translation.hpp"

namespace halvardine::desktop {
namespace {

using enum MenuItemKind;

// In the order of MenuItemKind, which standardItem() indexes by.
constexpr StandardItem kStandardItems[] = {
    {.kind = Separator},
    // Translators: "&" comes before the item's mnemonic letter, which must differ
    // from the other items' in the same menu (Edit: Cut, Copy, Paste, Select All;
    // Window: Minimize, Maximize, Close Window).
    {.kind = Copy, .text = trNoop("&Copy"), .shortcut = Shortcut{kCommand, 'c'}, .action = "copy"},
    {.kind = Cut, .text = trNoop("Cu&t"), .shortcut = Shortcut{kCommand, 'x'}, .action = "cut"},
    {.kind = Paste,
     .text = trNoop("&Paste"),
     .shortcut = Shortcut{kCommand, 'v'},
     .action = "paste"},
    {.kind = SelectAll,
     .text = trNoop("Select &All"),
     .shortcut = Shortcut{kCommand, 'a'},
     .action = "select-all"},
    {.kind = Undo, .text = trNoop("Undo"), .shortcut = Shortcut{kCommand, 'z'}, .action = "undo"},
    {.kind = Redo,
     .text = trNoop("Redo"),
     .shortcut = Shortcut{kShift | kCommand, 'z'},
     .action = "redo"},
    {.kind = Minimize,
     .text = trNoop("&Minimize"),
     .shortcut = Shortcut{kCommand, 'm'},
     .action = "minimize"},
    {.kind = Maximize,
     .text = trNoop("Zoom"),
     .action = "maximize",
     .gnome = {.text = trNoop("Ma&ximize")}},
    {.kind = FullScreen,
     .text = trNoop("Toggle Full Screen"),
     .shortcut = Shortcut{kControl | kCommand, 'f'},
     .action = "fullscreen",
     .reserved = true,
     .gnome = {.accelerator = "F11"}},
    {.kind = Hide,
     .text = trNoop("Hide %s"),
     .shortcut = Shortcut{kCommand, 'h'},
     .action = "hide",
     .gnome = {.shown = false}},
    {.kind = HideOthers,
     .text = trNoop("Hide Others"),
     .shortcut = Shortcut{kOption | kCommand, 'h'},
     .action = "hide-others",
     .gnome = {.shown = false}},
    {.kind = ShowAll, .text = trNoop("Show All"), .action = "show-all", .gnome = {.shown = false}},
    {.kind = CloseWindow,
     .text = trNoop("C&lose Window"),
     .shortcut = Shortcut{kCommand, 'w'},
     .action = "close-window",
     .reserved = true},
    {.kind = Quit,
     // Translators: %s is the application's name.
     .text = trNoop("Quit %s"),
     .shortcut = Shortcut{kCommand, 'q'},
     .action = "quit",
     .reserved = true,
     .gnome = {.menu = kFileMenu}},
    {.kind = About, .text = trNoop("About %s"), .action = "about", .gnome = {.menu = kHelpMenu}},
    {.kind = Services, .text = trNoop("Services"), .action = "services", .gnome = {.shown = false}},
    {.kind = BringAllToFront,
     .text = trNoop("Bring All to Front"),
     .action = "bring-all-to-front",
     .gnome = {.shown = false}},
};

// BringAllToFront stands for the last kind: its value 17 plus one gives the 18 entries expected. A
// kind added after it has to take its place here, or the count no longer covers the whole enum.
static_assert(std::size(kStandardItems) == static_cast<std::size_t>(BringAllToFront) + 1,
              "every kind of item has its standard item");
// The count alone would miss two swapped entries. With Copy and Cut exchanged, index 1 would hold
// Cut, the lambda would return false and the build would stop.
static_assert(
    [] {
        for (std::size_t i = 0; i < std::size(kStandardItems); ++i) {
            if (kStandardItems[i].kind != static_cast<MenuItemKind>(i)) {
                return false;
            }
        }
        return true;
    }(),
    "the standard items are in the order of their kinds");

// Every menu object created in the process takes the next number as its id.
std::string nextMenuId() {
    // fetch_add returns the value before the addition, so the first id is "1".
    static std::atomic<std::uint64_t> counter{0};
    return std::to_string(counter.fetch_add(1) + 1);
}

// Both makeItem and makeSubmenu call this before taking an id; buildDefaultMenu has no check of
// its own and relies on theirs.
void requireMainThread() {
    if (!isMainThread()) {
        app::fatal("can only create menu item on the main thread");
    }
}

}  // namespace

std::span<const StandardItem> standardItems() {
    return kStandardItems;
}

// The index is not range-checked, so kind must be a declared enumerator. The reference points into
// static storage and stays valid for the whole run.
const StandardItem& standardItem(MenuItemKind kind) {
    return kStandardItems[static_cast<std::size_t>(kind)];
}

std::string defaultItemText(MenuItemKind kind, std::string_view applicationName) {
    const char* text = standardItem(kind).text;
    // An empty message id would translate to the catalogue's header.
    return text != nullptr ? trWithName(text, applicationName) : std::string();
}

std::optional<Shortcut> defaultShortcut(MenuItemKind kind) {
    return standardItem(kind).shortcut;
}

// The about record stays empty for every kind, About included; buildDefaultMenu fills it in
// afterwards.
MenuItem makeItem(MenuItemKind kind, std::string_view applicationName) {
    requireMainThread();
    return MenuItem{
        .kind = kind,
        .text = defaultItemText(kind, applicationName),
        .shortcut = defaultShortcut(kind),
        .enabled = true,
        .id = nextMenuId(),
    };
}

Submenu makeSubmenu(std::string title, std::vector<MenuItem> items,
                    std::optional<std::string_view> fixedId) {
    requireMainThread();
    // The counter moves for every menu object, also those that carry a fixed id.
    std::string id = nextMenuId();
    // A fixed id is copied into the submenu, so the caller's view need not outlive the call.
    return Submenu{
        .title = std::move(title),
        .enabled = true,
        .items = std::move(items),
        .id = fixedId ? std::string(*fixedId) : std::move(id),
    };
}

Menu buildDefaultMenu(const app::PackageIdentity& identity,
                      const std::optional<std::string>& publisher,
                      const std::optional<std::string>& copyright) {
    using enum MenuItemKind;
    const std::string& name = identity.name;
    // Each call makes a separate object: the two CloseWindow items, under File and under Window,
    // share text and shortcut but have different ids.
    const auto item = [&](MenuItemKind kind) { return makeItem(kind, name); };

    MenuItem about = item(About);
    about.about = AboutRecord{
        .applicationName = identity.name,
        .version = identity.version.toString(),
        .authors = publisher,
        .copyright = copyright,
    };

    Menu menu;
    // Braced lists are evaluated left to right, and a submenu's items exist before its own id is
    // drawn. If nothing was created earlier, About gets 1, the application submenu's other items 2
    // to 8, and that submenu 9.
    menu.submenus = {
        makeSubmenu(name, {std::move(about), item(Separator), item(Services), item(Separator),
                           item(Hide), item(HideOthers), item(Separator), item(Quit)}),
        makeSubmenu(menuTitle(kFileMenu), {item(CloseWindow)}),
        makeSubmenu(menuTitle(kEditMenu), {item(Undo), item(Redo), item(Separator), item(Cut),
                                           item(Copy), item(Paste), item(SelectAll)}),
        makeSubmenu(menuTitle(kViewMenu), {item(FullScreen)}),
        makeSubmenu(menuTitle(kWindowMenu),
                    {item(Minimize), item(Maximize), item(Separator), item(CloseWindow)},
                    kWindowMenuId),
        makeSubmenu(menuTitle(kHelpMenu), {}, kHelpMenuId),
    };
    menu.id = nextMenuId();
    return menu;
}

// Translation comes first because the lookup key includes the mark, and a translation may mark
// another letter.
std::string menuTitle(const char* markedTitle) {
    return parseMnemonic(tr(markedTitle)).text;
}

// One pass over the bytes: "Cu&t" gives "Cut" with mnemonic 2, and "A && B" gives "A & B" with
// none.
MnemonicText parseMnemonic(std::string_view text) {
    MnemonicText result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            result.text += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            result.text += '&';
            // Steps over the second "&" of the pair, which would otherwise be read as the start of
            // a mark.
            ++i;
        } else if (i + 1 < text.size() && !result.mnemonic) {
            // The marked character is appended on the next pass, so the current length is already
            // its offset. Only the first mark counts: "&a&b" gives "ab" with mnemonic 0. Later
            // marks and a lone "&" at the end are dropped from the text.
            result.mnemonic = result.text.size();
        }
    }
    return result;
}

}  // namespace halvardine::desktop
