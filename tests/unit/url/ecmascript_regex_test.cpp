#include "url/ecmascript_regex.hpp"

#include <gtest/gtest.h>

namespace halvardine::url {
namespace {

// Where ICU's dialect differs from ECMAScript's, the ECMAScript answer wins.
TEST(EcmaScriptRegex, MatchesAsECMAScriptWhereICUWouldDiffer) {
    struct Row {
        const char* source;
        const char* input;
        bool matches;
    };
    for (const Row& row : {
             // \d and \w are ASCII only; ICU's are Unicode-wide.
             Row{"^\\d+$", "2024", true},
             Row{"^\\d+$", "\xD9\xA3", false},  // ARABIC-INDIC DIGIT THREE
             Row{"^\\w+$", "caf\xC3\xA9", false},
             Row{"^[\\d&&[0-1]]$", "1", true},
             Row{"^[\\d&&[0-1]]$", "3", false},
             // "[^]" is any character, "[]" none.
             Row{"^[^]+$", "a\nb", true},
             Row{"^a[]$", "a", false},
             // "$" is the end of the input, never before a final line break.
             Row{"^a$", "a\n", false},
             // A single character after "--" is an operand.
             Row{"^[[a-z]--a]$", "b", true},
             Row{"^[[a-z]--a]$", "a", false},
         }) {
        const auto regex = EcmaScriptRegex::compile(row.source, false);
        ASSERT_TRUE(regex) << row.source;
        EXPECT_EQ(regex->matches(row.input), row.matches) << row.source << " on " << row.input;
    }
}

TEST(EcmaScriptRegex, RejectsEscapesECMAScriptRejects) {
    for (const char* source : {"\\m", "\\e", "a\\", "[\\y]"}) {
        EXPECT_FALSE(EcmaScriptRegex::compile(source, false)) << source;
    }
    for (const char* source : {"\\/", "\\.", "[\\-]", "\\u0041", "\\p{L}", "\\x41"}) {
        EXPECT_TRUE(EcmaScriptRegex::compile(source, false)) << source;
    }
}

TEST(EcmaScriptRegex, ReportsGroupsThatTookNoPart) {
    const auto regex = EcmaScriptRegex::compile("^(a)(b)?(c*)$", true);
    ASSERT_TRUE(regex);
    const auto groups = regex->matchWhole("A");
    ASSERT_TRUE(groups);
    EXPECT_EQ(*groups, (EcmaScriptRegex::Groups{"A", std::nullopt, ""}));
    EXPECT_FALSE(regex->matchWhole("AB!"));
}

}  // namespace
}  // namespace halvardine::url
