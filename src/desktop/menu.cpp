/*
 * Builds the default menu bar as plain data: a Menu holding submenus, which hold items. An item
 * follows from its kind: makeItem looks up the default text and shortcut and adds an id, and
 * buildDefaultMenu arranges the items into submenus. Texts are translated while the menu is built.
 * Item texts keep their "&" marks, while the titles that go through menuTitle lose them in
 * parseMnemonic. Items, submenus and the menu itself draw ids from one process-wide counter, and
 * makeItem and makeSubmenu insist on the main thread.
 */
#include "desktop/menu.hpp"

#include <atomic>

#include "app/fatal.hpp"
#include "desktop/main_thread.hpp"
#include "desktop/translation.hpp"

namespace halvardine::desktop {
namespace {

// Every menu object created in the process takes the next number as its id.
std::string nextMenuId() {
    // fetch_add returns the value before the addition, so the first id is "1". Ids are bare
    // decimal numbers and cannot collide with the fixed ids, which contain letters and
    // underscores.
    static std::atomic<std::uint64_t> counter{0};
    return std::to_string(counter.fetch_add(1) + 1);
}

// Runs first in makeItem and makeSubmenu, before either takes an id from the counter.
void requireMainThread() {
    if (!isMainThread()) {
        app::fatal("can only create menu item on the main thread");
    }
}

}  // namespace

// The switch has no default case, so a compiler that checks enum switches can point out a new kind
// without a text. The final return only serves a value outside the enumerators.
std::string defaultItemText(MenuItemKind kind, std::string_view applicationName) {
    switch (kind) {
        case MenuItemKind::Separator:
            return "";
        case MenuItemKind::Copy:
            // Translators: "&" comes before the item's mnemonic letter, which must differ
            // from the other items' in the same menu (Edit: Cut, Copy, Paste, Select All;
            // Window: Minimize, Maximize, Close Window).
            return tr("&Copy");
        case MenuItemKind::Cut:
            return tr("Cu&t");
        case MenuItemKind::Paste:
            return tr("&Paste");
        case MenuItemKind::SelectAll:
            return tr("Select &All");
        case MenuItemKind::Undo:
            return tr("Undo");
        case MenuItemKind::Redo:
            return tr("Redo");
        case MenuItemKind::Minimize:
            return tr("&Minimize");
        case MenuItemKind::Maximize:
            // The text differs from the kind's name: Zoom is what macOS calls this command.
            return tr("Zoom");
        case MenuItemKind::FullScreen:
            return tr("Toggle Full Screen");
        case MenuItemKind::Hide:
            return trWithName("Hide %s", applicationName);
        case MenuItemKind::HideOthers:
            return tr("Hide Others");
        case MenuItemKind::ShowAll:
            return tr("Show All");
        case MenuItemKind::CloseWindow:
            return tr("C&lose Window");
        case MenuItemKind::Quit:
            // Translators: %s is the application's name.
            return trWithName("Quit %s", applicationName);
        case MenuItemKind::About:
            return trWithName("About %s", applicationName);
        case MenuItemKind::Services:
            return tr("Services");
        case MenuItemKind::BringAllToFront:
            return tr("Bring All to Front");
    }
    return "";
}

// Kinds without a case get no shortcut: Separator, Maximize, ShowAll, About, Services and
// BringAllToFront. Because of the default case, a newly added kind joins them without a compiler
// warning.
std::optional<Shortcut> defaultShortcut(MenuItemKind kind) {
    switch (kind) {
        case MenuItemKind::Copy:
            return Shortcut{kCommand, 'c'};
        case MenuItemKind::Cut:
            return Shortcut{kCommand, 'x'};
        case MenuItemKind::Paste:
            return Shortcut{kCommand, 'v'};
        case MenuItemKind::SelectAll:
            return Shortcut{kCommand, 'a'};
        case MenuItemKind::Undo:
            return Shortcut{kCommand, 'z'};
        case MenuItemKind::Redo:
            // Undo and Redo share the letter and differ only in modifiers: 1 for Undo, 1 | 2 = 3
            // here. The key stays lower-case even with Shift.
            return Shortcut{kShift | kCommand, 'z'};
        case MenuItemKind::Minimize:
            return Shortcut{kCommand, 'm'};
        case MenuItemKind::FullScreen:
            return Shortcut{kControl | kCommand, 'f'};
        case MenuItemKind::Hide:
            return Shortcut{kCommand, 'h'};
        case MenuItemKind::HideOthers:
            return Shortcut{kOption | kCommand, 'h'};
        case MenuItemKind::CloseWindow:
            return Shortcut{kCommand, 'w'};
        case MenuItemKind::Quit:
            return Shortcut{kCommand, 'q'};
        default:
            return std::nullopt;
    }
}

// The about record stays empty for every kind, including About; buildDefaultMenu fills it in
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
    // A fixed id takes the place of the generated one, whose number is then dropped and leaves a
    // gap in the sequence.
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
    const auto item = [&](MenuItemKind kind) { return makeItem(kind, name); };

    // Made ahead of the list because it is the one item that needs more than its kind's defaults.
    // Record fields not named here, such as website and license, stay absent.
    MenuItem about = item(About);
    about.about = AboutRecord{
        .applicationName = identity.name,
        .version = identity.version.toString(),
        .authors = publisher,
        .copyright = copyright,
    };

    Menu menu;
    // CloseWindow appears under both File and Window as two separate items with different ids but
    // the same shortcut. Only Window and Help carry fixed ids, so they can be recognised whatever
    // language their titles are in; Help starts without items.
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

// Translates before stripping, so the mark removed is the one the translation chose for itself.
// "&File" comes back as "File", and the mnemonic's offset is discarded.
std::string menuTitle(const char* markedTitle) {
    return parseMnemonic(tr(markedTitle)).text;
}

// Walks bytes, which is sound for UTF-8 because the "&" byte never occurs inside a multi-byte
// character. "Cu&t" gives "Cut" with mnemonic 2, and "A&&&b" gives "A&b", also with mnemonic 2.
MnemonicText parseMnemonic(std::string_view text) {
    MnemonicText result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            result.text += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '&') {
            // Both ampersands are consumed together; otherwise the second would be read as a mark
            // for the character after it.
            result.text += '&';
            ++i;
        } else if (i + 1 < text.size() && !result.mnemonic) {
            // The marked character is not appended yet, so the current length is its offset in the
            // stripped text. Only the first mark counts: later ones, and a lone "&" at the very
            // end, are dropped without a trace.
            result.mnemonic = result.text.size();
        }
    }
    return result;
}

}  // namespace halvardine::desktop
