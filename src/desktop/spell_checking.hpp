#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvardine::desktop {

// The locale variables that name the user's languages, as the environment has them;
// absent when unset.
struct LocaleVariables {
    std::optional<std::string_view> language;    // LANGUAGE
    std::optional<std::string_view> lcAll;       // LC_ALL
    std::optional<std::string_view> lcMessages;  // LC_MESSAGES
    std::optional<std::string_view> lang;        // LANG
};

// The languages the page's text fields are spell checked in, most preferred first, as
// dictionary names such as "en_US" or "de": the colon-separated list in LANGUAGE, then the
// locale that messages are shown in (LC_ALL, else LC_MESSAGES, else LANG, the first that
// is set and not empty). Encodings and modifiers are dropped ("de_DE.UTF-8@euro" is
// "de_DE"), the "C" and "POSIX" locales name no language, and each language is named once.
// When none is left, American English, whose dictionary the package recommends.
std::vector<std::string> spellCheckingLanguages(const LocaleVariables& variables);

}  // namespace halvardine::desktop
