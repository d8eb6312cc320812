/*
 * Runs spellCheckingLanguages over a table of locale settings and compares the whole list it
 * returns, order included. The entries of LANGUAGE come first, then the single locale chosen from
 * LC_ALL, LC_MESSAGES and LANG, and en_US stands in when neither yields a language.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/backend_decisions.hpp"

namespace halvardine::desktop {
namespace {

TEST(SpellCheckingLanguages, FollowTheLocaleVariables) {
    using Languages = std::vector<std::string>;
    struct Case {
        const char* what;
        LocaleVariables variables;
        Languages expected;
    };
    // Initializers must follow the declaration order of LocaleVariables. In the "each language
    // once" row, dropping encodings leaves en_GB three times, twice from the list and once from
    // LANG, and only the first stays, ahead of de. In the portable locales row, LC_ALL still
    // outranks LANG, so de_DE is not used and the result is en_US.
    const std::vector<Case> cases = {
        {"LANG alone, its encoding dropped", {.lang = "de_DE.UTF-8"}, {"de_DE"}},
        {"and its modifier", {.lang = "de_DE.ISO-8859-15@euro"}, {"de_DE"}},
        {"a modifier without an encoding", {.lang = "sr_RS@latin"}, {"sr_RS"}},
        {"LANGUAGE's list first, in its order, then the messages locale",
         {.language = "fr_CA:fr:en_GB", .lang = "de_DE.UTF-8"},
         {"fr_CA", "fr", "en_GB", "de_DE"}},
        {"LC_ALL over LC_MESSAGES over LANG",
         {.lcAll = "nl_NL.UTF-8", .lcMessages = "it_IT.UTF-8", .lang = "de_DE.UTF-8"},
         {"nl_NL"}},
        {"LC_MESSAGES over LANG", {.lcMessages = "it_IT.UTF-8", .lang = "de_DE.UTF-8"}, {"it_IT"}},
        {"an empty variable counts as unset",
         {.language = "", .lcAll = "", .lcMessages = "", .lang = "pt_BR.UTF-8"},
         {"pt_BR"}},
        {"each language once",
         {.language = "en_GB:en_GB.UTF-8:de", .lang = "en_GB.UTF-8"},
         {"en_GB", "de"}},
        {"empty entries of the list are skipped", {.language = ":es::"}, {"es"}},
        {"the portable locales name no language",
         {.language = "C:POSIX", .lcAll = "C.UTF-8", .lang = "de_DE.UTF-8"},
         {"en_US"}},
        {"a C messages locale keeps LANGUAGE's languages",
         {.language = "sv_SE", .lcAll = "POSIX"},
         {"sv_SE"}},
        {"text that names no language is skipped",
         {.language = "../../etc/passwd:x:en_:e1_GB:fi", .lang = "/tmp/de"},
         {"fi"}},
        {"nothing set: American English", {}, {"en_US"}},
    };
    for (const Case& c : cases) {
        // A mismatch prints the row's description and the loop carries on with the remaining rows.
        EXPECT_EQ(spellCheckingLanguages(c.variables), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace halvardine::desktop
