#include "desktop/menu_layout.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "desktop/translation.hpp"

namespace halvardine::desktop {
namespace {

// Top-level menus whose mnemonic is fixed by GNOME convention: the first letter in English,
// the one each translation marks in its language. Any other menu takes the first letter of
// its title that none of these uses.
constexpr const char* kConventionalMenus[] = {kFileMenu, kEditMenu, kViewMenu, kWindowMenu,
                                              kHelpMenu};

// Whether a submenu's title is this default menu's, in the user's language or in English.
bool isDefaultMenu(const std::string& title, const char* markedTitle) {
    return title == menuTitle(markedTitle) || title == parseMnemonic(markedTitle).text;
}

char lowerCase(char letter) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
}

std::string accelerator(const StandardItem& standard, const std::optional<Shortcut>& shortcut) {
    if (standard.gnome.accelerator != nullptr) {
        return standard.gnome.accelerator;
    }
    if (!shortcut) {
        return "";
    }
    std::string text;
    if (shortcut->modifiers & kCommand)
        text += "<Primary>";
    if (shortcut->modifiers & kControl)
        text += "<Control>";
    if (shortcut->modifiers & kShift)
        text += "<Shift>";
    if (shortcut->modifiers & kOption)
        text += "<Alt>";
    return text + shortcut->key;
}

// Closes the section being filled, if it has anything in it.
void endSection(LaidOutMenu& submenu, std::vector<LaidOutItem>& section) {
    if (!section.empty()) {
        submenu.sections.push_back(std::move(section));
        section.clear();
    }
}

std::string titleWithMnemonic(const std::string& title, std::string& lettersTaken) {
    if (parseMnemonic(title).mnemonic) {
        return title;
    }
    for (const char* conventional : kConventionalMenus) {
        if (title == menuTitle(conventional)) {
            return tr(conventional);
        }
        if (title == parseMnemonic(conventional).text) {
            return conventional;
        }
    }
    for (std::size_t i = 0; i < title.size(); ++i) {
        const char letter = lowerCase(title[i]);
        if (std::isalpha(static_cast<unsigned char>(letter)) &&
            lettersTaken.find(letter) == std::string::npos) {
            lettersTaken += letter;
            return title.substr(0, i) + "&" + title.substr(i);
        }
    }
    return title;
}

// The mnemonics of the default menus, which no other title may take. Both the English and
// the translated ones are kept clear of, as either title may be in the bar.
std::string conventionalLetters() {
    std::string letters;
    for (const char* conventional : kConventionalMenus) {
        for (const char* marked : {conventional, tr(conventional)}) {
            const MnemonicText parsed = parseMnemonic(marked);
            if (parsed.mnemonic) {
                letters += lowerCase(parsed.text[*parsed.mnemonic]);
            }
        }
    }
    return letters;
}

}  // namespace

std::vector<LaidOutMenu> gnomeMenuLayout(const Menu& menu) {
    std::vector<LaidOutMenu> layout;
    std::vector<std::pair<const char*, LaidOutItem>> moved;
    for (const Submenu& submenu : menu.submenus) {
        LaidOutMenu& laidOut = layout.emplace_back(LaidOutMenu{.title = submenu.title});
        std::vector<LaidOutItem> section;
        for (const MenuItem& item : submenu.items) {
            const StandardItem& standard = standardItem(item.kind);
            if (item.kind == MenuItemKind::Separator) {
                endSection(laidOut, section);
                continue;
            }
            if (!standard.gnome.shown || standard.action == nullptr) {
                continue;
            }
            LaidOutItem entry{
                .kind = item.kind,
                .action = standard.action,
                .text = standard.gnome.text != nullptr ? tr(standard.gnome.text) : item.text,
                .accelerator = accelerator(standard, item.shortcut),
            };
            if (standard.gnome.menu != nullptr &&
                !isDefaultMenu(submenu.title, standard.gnome.menu)) {
                moved.emplace_back(standard.gnome.menu, std::move(entry));
            } else {
                section.push_back(std::move(entry));
            }
        }
        endSection(laidOut, section);
    }
    // A moved item gets a section of its own at the end of its new menu.
    for (auto& [title, entry] : moved) {
        // clang before 16 cannot capture a structured binding.
        const char* markedTitle = title;
        auto target = std::find_if(layout.begin(), layout.end(), [&](const LaidOutMenu& submenu) {
            return isDefaultMenu(submenu.title, markedTitle);
        });
        if (target == layout.end()) {
            target = layout.insert(layout.end(), LaidOutMenu{.title = menuTitle(markedTitle)});
        }
        target->sections.push_back({std::move(entry)});
    }
    std::erase_if(layout, [](const LaidOutMenu& submenu) { return submenu.sections.empty(); });
    std::string lettersTaken = conventionalLetters();
    for (LaidOutMenu& submenu : layout) {
        submenu.title = titleWithMnemonic(submenu.title, lettersTaken);
    }
    return layout;
}

std::string underscoreMnemonic(std::string_view text) {
    const MnemonicText parsed = parseMnemonic(text);
    std::string label;
    for (std::size_t i = 0; i < parsed.text.size(); ++i) {
        if (parsed.mnemonic == i) {
            label += '_';
        }
        if (parsed.text[i] == '_') {
            label += '_';
        }
        label += parsed.text[i];
    }
    return label;
}

const AboutRecord* aboutRecord(const Menu& menu) {
    const AboutRecord* record = nullptr;
    for (const Submenu& submenu : menu.submenus) {
        for (const MenuItem& item : submenu.items) {
            if (item.kind == MenuItemKind::About && item.about) {
                record = &*item.about;
            }
        }
    }
    return record;
}

}  // namespace halvardine::desktop
