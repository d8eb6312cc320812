#include "desktop/translation.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "desktop/menu.hpp"
#include "desktop/menu_layout.hpp"
#include "desktop/offline_page.hpp"

namespace halvardine::desktop {
namespace {

// Asks for a language for the length of a test, with the build tree's catalogues, as the
// program does from the environment at start-up. Setting the locale also makes gettext
// forget the translations it looked up before.
class Language {
  public:
    Language(const char* language, const char* locale) {
        bindTranslations(HALVARDINE_TEST_LOCALE_DIR);
        if (language != nullptr) {
            setenv("LANGUAGE", language, 1);
        } else {
            unsetenv("LANGUAGE");
        }
        std::setlocale(LC_ALL, locale);
    }
    ~Language() {
        unsetenv("LANGUAGE");
        std::setlocale(LC_ALL, "C");
    }
    Language(const Language&) = delete;
    Language& operator=(const Language&) = delete;
};

std::string offlinePage() {
    return renderOfflinePage(
        {.reason = OfflineReason::NoConnection, .retryAddress = "https://app.example.com/desktop"},
        "Halvardine");
}

// The marked character of a label, a whole UTF-8 sequence, in lower case when it is ASCII.
std::string mnemonicOf(const std::string& label) {
    const MnemonicText parsed = parseMnemonic(label);
    if (!parsed.mnemonic) {
        return "";
    }
    std::size_t end = *parsed.mnemonic + 1;
    while (end < parsed.text.size() &&
           (static_cast<unsigned char>(parsed.text[end]) & 0xC0) == 0x80) {
        ++end;
    }
    std::string letter = parsed.text.substr(*parsed.mnemonic, end - *parsed.mnemonic);
    if (letter.size() == 1) {
        letter[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(letter[0])));
    }
    return letter;
}

TEST(Translation, EnglishIsShownAsItWasWhenNoTranslationApplies) {
    struct Case {
        const char* language;
        const char* locale;
    };
    // No language asked for; English asked for; and German asked for under the C locale,
    // where gettext does not translate at all.
    for (const Case& c : {Case{nullptr, "C.UTF-8"}, Case{"en", "C.UTF-8"}, Case{"de", "C"}}) {
        SCOPED_TRACE(c.language != nullptr ? c.language : "(none)");
        const Language language(c.language, c.locale);
        EXPECT_EQ(translationLanguage(), "en");
        const std::string page = offlinePage();
        EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos);
        EXPECT_NE(page.find("<h1>No connection</h1>"), std::string::npos);
        EXPECT_NE(page.find("<p class=\"hint\">or press <kbd>F5</kbd> or <kbd>Ctrl</kbd>+"
                            "<kbd>R</kbd></p>"),
                  std::string::npos);
        EXPECT_NE(page.find(">Try Again</button>"), std::string::npos);
        EXPECT_EQ(menuTitle(kFileMenu), "File");
        EXPECT_EQ(defaultItemText(MenuItemKind::Quit, "Halvardine"), "Quit Halvardine");
        EXPECT_EQ(defaultItemText(MenuItemKind::SelectAll, "Halvardine"), "Select &All");
        EXPECT_EQ(tr("Ma&ximize"), std::string("Ma&ximize"));
    }
}

TEST(Translation, EachLanguageTranslatesThePagesAndKeepsOneMnemonicPerMenuItem) {
    struct Case {
        const char* language;
        const char* file;
        const char* quit;
        const char* button;
        const char* control;
    };
    const Case cases[] = {
        {"de", "Datei", "Halvardine beenden", "Erneut versuchen", "Strg"},
        {"fr", "Fichier", "Quitter Halvardine", "Réessayer", "Ctrl"},
        {"es", "Archivo", "Salir de Halvardine", "Reintentar", "Ctrl"},
    };
    using enum MenuItemKind;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const Language language(c.language, "C.UTF-8");
        EXPECT_EQ(translationLanguage(), c.language);
        const std::string page = offlinePage();
        EXPECT_NE(page.find("<html lang=\"" + std::string(c.language) + "\">"), std::string::npos);
        EXPECT_NE(page.find(">" + std::string(c.button) + "</button>"), std::string::npos);
        EXPECT_NE(page.find("<kbd>F5</kbd>"), std::string::npos);
        EXPECT_NE(page.find("<kbd>" + std::string(c.control) + "</kbd>+<kbd>R</kbd>"),
                  std::string::npos);
        EXPECT_EQ(page.find("No connection"), std::string::npos);
        const std::string stopped =
            renderStoppedPage({.reloadAddress = "https://app.example.com/desktop"}, "Halvardine");
        EXPECT_NE(stopped.find("<html lang=\"" + std::string(c.language) + "\">"),
                  std::string::npos);
        EXPECT_EQ(menuTitle(kFileMenu), c.file);
        EXPECT_EQ(defaultItemText(Quit, "Halvardine"), c.quit);

        // Every menu of the menu bar, and the bar itself, as the GTK menu bar shows them:
        // each label has a mnemonic, and no two in one menu share it.
        const std::vector<std::vector<std::string>> menus = {
            {tr(kFileMenu), tr(kEditMenu), tr(kViewMenu), tr(kWindowMenu), tr(kHelpMenu)},
            {defaultItemText(Cut, ""), defaultItemText(Copy, ""), defaultItemText(Paste, ""),
             defaultItemText(SelectAll, "")},
            {defaultItemText(Minimize, ""), tr(standardItem(Maximize).gnome.text),
             defaultItemText(CloseWindow, "")},
        };
        // The bar laid out from the default menu shows each title with the letter its
        // translation marks.
        std::vector<std::string> barTitles;
        for (const LaidOutMenu& submenu : gnomeMenuLayout(
                 buildDefaultMenu(app::makePackageIdentity(app::makeBuiltInSettings(
                                      {.frontendLocation = "https://app.example.com/desktop"})),
                                  std::nullopt, std::nullopt))) {
            barTitles.push_back(submenu.title);
        }
        EXPECT_EQ(barTitles, menus[0]);
        for (const std::vector<std::string>& menu : menus) {
            std::set<std::string> letters;
            for (const std::string& label : menu) {
                const std::string letter = mnemonicOf(label);
                EXPECT_FALSE(letter.empty()) << label;
                EXPECT_TRUE(letters.insert(letter).second) << label << " repeats " << letter;
            }
        }
    }
}

}  // namespace
}  // namespace halvardine::desktop
