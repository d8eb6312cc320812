/*
 * Builds an ordered list of dictionary names from locale variables. Every candidate passes one
 * filter that trims it to language and territory or rejects it, and the order of offering becomes
 * the order of preference. Nothing is kept between calls, and the result is never empty.
 */
#include <algorithm>

#include "desktop/backend_decisions.hpp"

namespace halvardine::desktop {
namespace {

constexpr std::string_view kFallbackLanguage = "en_US";

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isLetterOrDigit(char c) {
    return isLetter(c) || (c >= '0' && c <= '9');
}

// The language of one locale name, "ll" or "ll_TT", or nothing for the portable locales
// and for text that names no language (a path, a stray character), which the environment
// can hold as well as anything else.
std::optional<std::string> languageOf(std::string_view locale) {
    // The suffix goes first so that "C.UTF-8" is recognised as "C" below. Without a suffix the
    // search gives npos, and substr keeps the whole text.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") {
        return std::nullopt;
    }
    const std::size_t underscore = locale.find('_');
    const std::string_view code = locale.substr(0, underscore);
    if (code.size() < 2 || code.size() > 3 || !std::ranges::all_of(code, isLetter)) {
        return std::nullopt;
    }
    if (underscore != std::string_view::npos) {
        const std::string_view territory = locale.substr(underscore + 1);
        // The territory runs to the end of the text, so "es_419" passes, while "de_" and a second
        // underscore are refused.
        if (territory.empty() || !std::ranges::all_of(territory, isLetterOrDigit)) {
            return std::nullopt;
        }
    }
    return std::string(locale);
}

void add(std::vector<std::string>& languages, std::string_view locale) {
    auto language = languageOf(locale);
    // Only exact repeats are dropped: "de_DE" and "de" both stay.
    if (language && std::ranges::find(languages, *language) == languages.end()) {
        languages.push_back(std::move(*language));
    }
}

bool set(const std::optional<std::string_view>& variable) {
    return variable && !variable->empty();
}

}  // namespace

std::vector<std::string> spellCheckingLanguages(const LocaleVariables& variables) {
    std::vector<std::string> languages;
    if (set(variables.language)) {
        std::string_view list = *variables.language;
        while (!list.empty()) {
            const std::size_t colon = list.find(':');
            // An empty entry, as in "de::fr", is refused by languageOf() for its length.
            add(languages, list.substr(0, colon));
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    for (const auto* variable : {&variables.lcAll, &variables.lcMessages, &variables.lang}) {
        if (set(*variable)) {
            add(languages, **variable);
            // The first variable that is set ends the search even when it adds nothing: LC_ALL=C
            // keeps LANG from being consulted.
            break;
        }
    }
    if (languages.empty()) {
        languages.emplace_back(kFallbackLanguage);
    }
    return languages;
}

}  // namespace halvardine::desktop
