/*
 * Checks the default menu built from a package identity, the parsing of mnemonic marks in item
 * texts, and the rule that menu items are created on the main thread. Most tests build a fresh
 * menu with buildDefaultMenu and compare the returned data. The tests that pick submenus by index
 * rely on the order that the first test checks in full.
 */
#include "desktop/menu.hpp"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace halvardine::desktop {
namespace {

app::PackageIdentity identity() {
    // Only the frontend address is given, so the name Halvardine and the version 0.1.0 expected
    // below come from what these two functions fill in.
    return app::makePackageIdentity(
        app::makeBuiltInSettings({.frontendLocation = "https://app.example.com/desktop"}));
}

TEST(DefaultMenu, HasTheSixSubmenusWithTheirItemsTextsAndShortcuts) {
    using enum MenuItemKind;
    struct Expected {
        MenuItemKind kind;
        const char* text;
        std::optional<Shortcut> shortcut;
    };
    // The application's name appears in the first title and in the About, Hide and Quit texts.
    // Close Window stands under both File and Window with the same shortcut.
    const std::vector<std::pair<std::string, std::vector<Expected>>> expected = {
        {"Halvardine",
         {{About, "About Halvardine", {}},
          {Separator, "", {}},
          {Services, "Services", {}},
          {Separator, "", {}},
          {Hide, "Hide Halvardine", Shortcut{kCommand, 'h'}},
          {HideOthers, "Hide Others", Shortcut{kOption | kCommand, 'h'}},
          {Separator, "", {}},
          {Quit, "Quit Halvardine", Shortcut{kCommand, 'q'}}}},
        {"File", {{CloseWindow, "Close Window", Shortcut{kCommand, 'w'}}}},
        {"Edit",
         {{Undo, "Undo", Shortcut{kCommand, 'z'}},
          {Redo, "Redo", Shortcut{kShift | kCommand, 'z'}},
          {Separator, "", {}},
          {Cut, "Cut", Shortcut{kCommand, 'x'}},
          {Copy, "Copy", Shortcut{kCommand, 'c'}},
          {Paste, "Paste", Shortcut{kCommand, 'v'}},
          {SelectAll, "Select All", Shortcut{kCommand, 'a'}}}},
        {"View", {{FullScreen, "Toggle Full Screen", Shortcut{kControl | kCommand, 'f'}}}},
        {"Window",
         {{Minimize, "Minimize", Shortcut{kCommand, 'm'}},
          {Maximize, "Zoom", {}},
          {Separator, "", {}},
          {CloseWindow, "Close Window", Shortcut{kCommand, 'w'}}}},
        {"Help", {}},
    };

    const Menu menu = buildDefaultMenu(identity(), std::nullopt, std::nullopt);
    // This has to be an ASSERT, as the loops index both lists together and a shorter one would be
    // read past its end.
    ASSERT_EQ(menu.submenus.size(), expected.size());
    for (std::size_t s = 0; s < expected.size(); ++s) {
        const Submenu& submenu = menu.submenus[s];
        EXPECT_EQ(submenu.title, expected[s].first);
        ASSERT_EQ(submenu.items.size(), expected[s].second.size()) << submenu.title;
        for (std::size_t i = 0; i < submenu.items.size(); ++i) {
            const MenuItem& item = submenu.items[i];
            EXPECT_EQ(item.kind, expected[s].second[i].kind) << submenu.title << " " << i;
            // Item texts still hold their & marks, so the comparison uses the text as shown.
            EXPECT_EQ(parseMnemonic(item.text).text, expected[s].second[i].text);
            EXPECT_EQ(item.shortcut, expected[s].second[i].shortcut) << item.text;
            EXPECT_TRUE(item.enabled);
        }
    }
}

TEST(DefaultMenu, WindowAndHelpHaveFixedIdsAndEverythingElseAFreshNumber) {
    const Menu menu = buildDefaultMenu(identity(), std::nullopt, std::nullopt);
    EXPECT_EQ(menu.submenus[4].id, kWindowMenuId);
    EXPECT_EQ(menu.submenus[5].id, kHelpMenuId);
    std::set<std::string> ids;
    for (const Submenu& submenu : menu.submenus) {
        ids.insert(submenu.id);
        for (const MenuItem& item : submenu.items) {
            EXPECT_FALSE(item.id.empty());
            EXPECT_EQ(item.id.find_first_not_of("0123456789"), std::string::npos);
            ids.insert(item.id);
        }
    }
    // A set drops duplicates, so the size is right only if no two ids are equal: 6 submenus and 21
    // items make 27. Separators count too, as they have ids of their own.
    EXPECT_EQ(ids.size(), 6u + 8u + 1u + 7u + 1u + 4u);
}

TEST(DefaultMenu, AboutShowsNameAndVersionAndNoCopyrightWhenNoneIsSet) {
    const Menu menu = buildDefaultMenu(identity(), std::nullopt, std::nullopt);
    const AboutRecord& about = *menu.submenus[0].items[0].about;
    EXPECT_EQ(about.applicationName, "Halvardine");
    EXPECT_EQ(about.version, "0.1.0");
    EXPECT_FALSE(about.copyright);
    EXPECT_FALSE(about.authors);
}

TEST(Mnemonic, MarksAreRemovedAndDoubledAmpersandsKept) {
    struct Case {
        const char* text;
        const char* shown;
        std::optional<std::size_t> mnemonic;
    };
    // The index points into the shown text, not the marked one: "C&lose" gives 1, the place of the
    // l in "Close". In "&&&Both" the first two marks become one literal ampersand and the third
    // marks the B, now at 1. A single mark at the end has no letter to point at and is dropped.
    for (const Case& c :
         {Case{"C&lose Window", "Close Window", 1}, Case{"Cu&t", "Cut", 2},
          Case{"Salt && Pepper", "Salt & Pepper", std::nullopt}, Case{"&&&Both", "&Both", 1},
          Case{"trailing&", "trailing", std::nullopt}, Case{"Undo", "Undo", std::nullopt}}) {
        const MnemonicText parsed = parseMnemonic(c.text);
        EXPECT_EQ(parsed.text, c.shown) << c.text;
        EXPECT_EQ(parsed.mnemonic, c.mnemonic) << c.text;
    }
}

// EXPECT_EXIT runs the block in a child process, so the fatal exit does not end the test run. The
// suite name ends in DeathTest so that googletest runs it before other suites, while few threads
// exist.
TEST(MenuDeathTest, CreatingAMenuItemOffTheMainThreadIsFatal) {
    EXPECT_EXIT(
        {
            std::thread worker([] { makeItem(MenuItemKind::Copy, "Halvardine"); });
            worker.join();
        },
        ::testing::ExitedWithCode(101), "can only create menu item on the main thread");
}

}  // namespace
}  // namespace halvardine::desktop
