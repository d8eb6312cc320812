/*
 * Tests how a menu description becomes the menus of a GNOME menu bar. Each test builds submenus
 * from makeItem's defaults, runs gnomeMenuLayout and compares titles, sections and items; in the
 * result, sections take the place of separators. About and Quit are moved to Help and File, and
 * items that have no place on this desktop disappear. Two smaller tests cover the conversion of
 * mnemonic marks and the search for the about record.
 */
#include "desktop/menu_layout.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace halvardine::desktop {

// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of
// LaidOutItem and not in the unnamed one below. It leaves out the kind: items that differ in
// nothing else print alike.
void PrintTo(const LaidOutItem& item, std::ostream* out) {
    *out << "{" << item.action << " \"" << item.text << "\" " << item.accelerator << "}";
}

namespace {

using enum MenuItemKind;

MenuItem item(MenuItemKind kind) {
    return makeItem(kind, "Halvardine");
}

Menu menuOf(std::vector<Submenu> submenus) {
    return Menu{.submenus = std::move(submenus)};
}

std::vector<std::string> titles(const std::vector<LaidOutMenu>& layout) {
    std::vector<std::string> result;
    for (const LaidOutMenu& submenu : layout) {
        result.push_back(submenu.title);
    }
    return result;
}

TEST(GnomeMenuLayout, TheDefaultMenuLosesTheApplicationMenuToFileAndHelp) {
    const Menu menu = buildDefaultMenu(
        app::makePackageIdentity(
            app::makeBuiltInSettings({.frontendLocation = "https://app.example.com/desktop"})),
        std::nullopt, std::nullopt);
    // Each inner list of items is one section. Close Window appears under both File and Window,
    // and Quit and About have moved to File and Help as sections of their own.
    const std::vector<LaidOutMenu> expected = {
        {"&File",
         {{{CloseWindow, "close-window", "C&lose Window", "<Primary>w"}},
          {{Quit, "quit", "Quit Halvardine", "<Primary>q"}}}},
        {"&Edit",
         {{{Undo, "undo", "Undo", "<Primary>z"}, {Redo, "redo", "Redo", "<Primary><Shift>z"}},
          {{Cut, "cut", "Cu&t", "<Primary>x"},
           {Copy, "copy", "&Copy", "<Primary>c"},
           {Paste, "paste", "&Paste", "<Primary>v"},
           {SelectAll, "select-all", "Select &All", "<Primary>a"}}}},
        {"&View", {{{FullScreen, "fullscreen", "Toggle Full Screen", "F11"}}}},
        {"&Window",
         {{{Minimize, "minimize", "&Minimize", "<Primary>m"},
           {Maximize, "maximize", "Ma&ximize", ""}},
          {{CloseWindow, "close-window", "C&lose Window", "<Primary>w"}}}},
        {"&Help", {{{About, "about", "About Halvardine", ""}}}},
    };
    EXPECT_EQ(gnomeMenuLayout(menu), expected);
}

TEST(GnomeMenuLayout, MovedItemsEndTheirMenusAndMakeThemWhenTheBarHasNone) {
    // Tools loses About and Quit and keeps Copy. Help is there already, so About joins it as a
    // last section; there is no File, so one is made for Quit at the end of the bar.
    const std::vector<LaidOutMenu> layout = gnomeMenuLayout(menuOf({
        makeSubmenu("Tools", {item(About), item(Quit), item(Copy)}),
        // The English title stands for the default menu whatever the language.
        makeSubmenu("Help", {item(Copy), item(Separator), item(Paste)}),
    }));
    const std::vector<LaidOutMenu> expected = {
        {"&Tools", {{{Copy, "copy", "&Copy", "<Primary>c"}}}},
        {"&Help",
         {{{Copy, "copy", "&Copy", "<Primary>c"}},
          {{Paste, "paste", "&Paste", "<Primary>v"}},
          {{About, "about", "About Halvardine", ""}}}},
        {"&File", {{{Quit, "quit", "Quit Halvardine", "<Primary>q"}}}},
    };
    EXPECT_EQ(layout, expected);
}

TEST(GnomeMenuLayout, SeparatorsOnlyDivideShownItemsAndMenusLeftEmptyGo) {
    // Hide is dropped, and the separators on its two sides make one division. Gone holds nothing
    // but dropped items and a separator, so it vanishes just as the empty menu does.
    const std::vector<LaidOutMenu> layout = gnomeMenuLayout(menuOf({
        makeSubmenu("Edit", {item(Separator), item(Copy), item(Separator), item(Hide),
                             item(Separator), item(Paste), item(Separator)}),
        makeSubmenu("Gone", {item(Services), item(Separator), item(HideOthers), item(ShowAll),
                             item(BringAllToFront)}),
        makeSubmenu("Empty", {}),
    }));
    // An ASSERT, because the lines below index into the layout and its sections.
    ASSERT_EQ(titles(layout), std::vector<std::string>{"&Edit"});
    ASSERT_EQ(layout[0].sections.size(), 2u);
    EXPECT_EQ(layout[0].sections[0].at(0).kind, Copy);
    EXPECT_EQ(layout[0].sections[1].at(0).kind, Paste);
}

TEST(GnomeMenuLayout, ItemsKeepTheirOwnTextAndShortcutUnlessGnomeHasItsOwn) {
    MenuItem copy = item(Copy);
    copy.text = "Copy the Figures";
    // All four modifiers at once fix their spelling and order in the accelerator: kCommand becomes
    // Primary and kOption becomes Alt.
    copy.shortcut = Shortcut{kCommand | kControl | kShift | kOption, 'k'};
    MenuItem maximize = item(Maximize);
    // This text and the shortcut given to fullScreen below are both replaced by GNOME's own, while
    // the text and shortcut of copy survive.
    maximize.text = "Enlarge";
    MenuItem fullScreen = item(FullScreen);
    fullScreen.shortcut = Shortcut{kCommand, 'u'};
    MenuItem paste = item(Paste);
    // An item without a shortcut gets an empty accelerator; the default one for Paste does not
    // come back.
    paste.shortcut.reset();
    const std::vector<LaidOutMenu> layout =
        gnomeMenuLayout(menuOf({makeSubmenu("Edit", {copy, maximize, fullScreen, paste})}));
    const std::vector<LaidOutItem> expected = {
        {Copy, "copy", "Copy the Figures", "<Primary><Control><Shift><Alt>k"},
        {Maximize, "maximize", "Ma&ximize", ""},
        {FullScreen, "fullscreen", "Toggle Full Screen", "F11"},
        {Paste, "paste", "&Paste", ""},
    };
    ASSERT_EQ(layout.size(), 1u);
    EXPECT_EQ(layout[0].sections, std::vector<std::vector<LaidOutItem>>{expected});
}

TEST(GnomeMenuLayout, OtherTitlesTakeTheirFirstLetterThatNoMenuUses) {
    // Fancy cannot have f and takes a, so Apples moves on to p. Few finds its three letters
    // reserved, though none of those menus is in this bar, and stays unmarked. "1 Ledger" skips
    // the digit and the space and takes l.
    const std::vector<LaidOutMenu> layout = gnomeMenuLayout(menuOf({
        makeSubmenu("Fancy", {item(Copy)}),
        makeSubmenu("Apples", {item(Copy)}),
        makeSubmenu("&Reports", {item(Copy)}),
        // f, e and w are File's, Edit's and Window's.
        makeSubmenu("Few", {item(Copy)}),
        makeSubmenu("View", {item(Copy)}),
        makeSubmenu("1 Ledger", {item(Copy)}),
    }));
    EXPECT_EQ(titles(layout), (std::vector<std::string>{"F&ancy", "A&pples", "&Reports", "Few",
                                                        "&View", "1 &Ledger"}));
}

TEST(UnderscoreMnemonic, MarksBecomeUnderscoresAndLiteralUnderscoresAreDoubled) {
    struct Case {
        const char* text;
        const char* label;
    };
    // A doubled ampersand stands for a literal one and comes out single. A literal underscore is
    // doubled, since a single one would mark the next letter as the mnemonic.
    for (const Case& c :
         {Case{"C&lose Window", "C_lose Window"}, Case{"Undo", "Undo"},
          Case{"snake_case &x", "snake__case _x"}, Case{"Salt && Pepper", "Salt & Pepper"}}) {
        EXPECT_EQ(underscoreMnemonic(c.text), c.label) << c.text;
    }
}

TEST(AboutRecord, IsTheLastAboutItemsThatHasOne) {
    EXPECT_EQ(aboutRecord(menuOf({makeSubmenu("Help", {item(About), item(Copy)})})), nullptr);
    MenuItem first = item(About);
    first.about = AboutRecord{.applicationName = "First"};
    MenuItem second = item(About);
    second.about = AboutRecord{.applicationName = "Second"};
    // The bar ends with an About item that has no record. It must not hide the one before it, so
    // the answer is "Second", not null.
    const Menu menu =
        menuOf({makeSubmenu("One", {first}), makeSubmenu("Two", {second, item(About)})});
    const AboutRecord* record = aboutRecord(menu);
    // Stops the test before a null record would be dereferenced.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->applicationName, "Second");
}

}  // namespace
}  // namespace halvardine::desktop
