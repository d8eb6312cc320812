/*
 * Feeds tables of JSON texts through checkJson and compares either the value's text or the fault
 * it answers. Each text is first copied into a PaddedText, which stays alive in a named variable
 * while the answer is read. Accepted texts also go through findJsonError, so the two entry points
 * are held to the same verdict. Refusals pin both the kind of fault and its byte offset, and a
 * last test turns such faults into the sentence shown to people.
 */
#include "bridge/json_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvardine::bridge {
namespace {

// Arrays nested `levels` deep around `innermost`.
std::string nested(std::size_t levels, std::string_view innermost) {
    // An empty `innermost` leaves the deepest array empty, so nested(2, "") is `[[]]` and
    // nested(2, "1") is `[[1]]`. Either way the depth is exactly `levels`, because a number adds
    // no level.
    return std::string(levels, '[') + std::string(innermost) + std::string(levels, ']');
}

TEST(JsonCheck, TakesWhatJsonParseTakesAndAnswersTheValuesText) {
    // `value` is the text expected back: the input without a leading byte-order mark and outer
    // white space, but otherwise byte for byte, with inner spaces, escapes and number spelling
    // unchanged.
    struct Case {
        std::string what;
        std::string text;
        std::string value;
    };
    // Exactly kMaxJsonDepth levels must still pass; the refusals below use one more, so together
    // the two tests fix the limit from both sides.
    const std::string deepest = nested(kMaxJsonDepth, "");
    const std::string deepestWithNumber = nested(kMaxJsonDepth, "1");
    const std::vector<Case> cases = {
        {"white space around", " \t\r\n{\"a\":[1, 2.5e-3, true, null]} \n",
         R"({"a":[1, 2.5e-3, true, null]})"},
        {"a scalar", "\"text\"", "\"text\""},
        // JSON.stringify writes 1e20 as 21 digits; JSON.parse reads any magnitude.
        {"2^64", "18446744073709551616", "18446744073709551616"},
        {"below -2^63", "[-9223372036854775809]", "[-9223372036854775809]"},
        {"JSON.stringify of 1e21 - 1", "[100000000000000000000]", "[100000000000000000000]"},
        {"beyond a double", "[1e400,-1e400,1e-400]", "[1e400,-1e400,1e-400]"},
        // What JSON.stringify writes for a string that holds half of an emoji.
        {"a lone high surrogate", R"({"s":"\ud83d"})", R"({"s":"\ud83d"})"},
        {"a lone low surrogate", R"(["\ude00x"])", R"(["\ude00x"])"},
        {"a pair the wrong way round", R"(["\ude00\ud83d"])", R"(["\ude00\ud83d"])"},
        {"a pair", R"(["\ud83d\ude00"])", R"(["\ud83d\ude00"])"},
        {"duplicate names", R"({"a":1,"a":2})", R"({"a":1,"a":2})"},
        {"__proto__ as a member", R"({"__proto__":{"x":1}})", R"({"__proto__":{"x":1}})"},
        {"escaped NUL", R"("a\u0000b")", R"("a\u0000b")"},
        {"a byte-order mark first", "\xEF\xBB\xBF [1]", "[1]"},
        {"the deepest nesting, empty innermost", deepest, deepest},
        {"the deepest nesting, a number innermost", deepestWithNumber, deepestWithNumber},
    };
    for (const Case& c : cases) {
        const PaddedText text(c.text);
        const auto checked = checkJson(text);
        // std::get throws on the wrong alternative, so this check has to be fatal. It ends the
        // whole test, leaving later cases of the table unrun.
        ASSERT_TRUE(std::holds_alternative<std::string_view>(checked)) << c.what;
        EXPECT_EQ(std::get<std::string_view>(checked), c.value) << c.what;
        // Unlike checkJson, findJsonError is given the text with the three bytes of a leading mark
        // already taken off.
        const std::string_view withoutMark =
            std::string_view(c.text).substr(c.text.starts_with("\xEF\xBB\xBF") ? 3 : 0);
        EXPECT_EQ(findJsonError(withoutMark), std::nullopt) << c.what;
    }
}

TEST(JsonCheck, NamesTheFirstFaultAndWhereItIs) {
    // The offset counts bytes from 0. In `{"a":1,}` the comma is byte 6, and the fault lies at
    // byte 7, where a member name should begin.
    struct Case {
        std::string text;
        JsonError error;
    };
    using enum JsonFault;
    // A bad number is placed at the byte that breaks it, a bad literal at its first letter and a
    // bad escape at its backslash; text that stops early is placed at its length. The NUL case
    // needs an explicit length of 4, or the string would end before the NUL. For nesting, the
    // offset is that of the first bracket too many: with kMaxJsonDepth + 1 opening brackets from
    // byte 0, that is byte kMaxJsonDepth.
    const std::vector<Case> cases = {
        {"", {0, EndOfText}},
        {" \n", {2, EndOfText}},
        {"{} x", {3, TextAfterValue}},
        {"{}{}", {2, TextAfterValue}},
        {std::string("[1]\0", 4), {3, TextAfterValue}},
        {"[1,]", {3, ExpectedValue}},
        {"[1 2]", {3, ExpectedCommaOrArrayEnd}},
        {R"({"a":1,})", {7, ExpectedMemberName}},
        {R"({"a" 1})", {5, ExpectedColon}},
        {R"({"a":1 "b":2})", {7, ExpectedCommaOrObjectEnd}},
        {"{'a':1}", {1, ExpectedMemberName}},
        {"[01]", {2, InvalidNumber}},
        {"[-]", {2, InvalidNumber}},
        {"[1.]", {3, InvalidNumber}},
        {"[1e+]", {4, InvalidNumber}},
        {"[.5]", {1, ExpectedValue}},
        {"[+1]", {1, ExpectedValue}},
        {"-", {1, EndOfText}},
        {"[tru]", {1, InvalidLiteral}},
        {"nul", {3, EndOfText}},
        {R"(["\x"])", {2, InvalidEscape}},
        {R"(["\u12x4"])", {2, InvalidEscape}},
        {R"(["\u12)", {6, EndOfText}},
        {"[\"a\x01\"]", {3, ControlCharacter}},
        {"[\"\xff\"]", {2, InvalidUtf8}},
        // Surrogates written as UTF-8 bytes, unlike their escapes, are not text.
        {"[\"\xed\xa0\x80\"]", {2, InvalidUtf8}},
        {"[\"\xc0\xaf\"]", {2, InvalidUtf8}},
        {"[\"\xe2\x82\"]", {2, InvalidUtf8}},
        {"[\xc3\xa9]", {1, ExpectedValue}},
        {"[\"open", {6, EndOfText}},
        // Only a mark at the very start is taken, and its bytes count in the place.
        {"\xEF\xBB\xBF", {3, EndOfText}},
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", {3, ExpectedValue}},
        {" \xEF\xBB\xBF{}", {1, ExpectedValue}},
        {"\xEF\xBB\xBF[1,]", {6, ExpectedValue}},
        // A number or a surrogate simdjson's parser refuses does not hide a fault after it.
        {"[1e400,]", {7, ExpectedValue}},
        {R"(["\ud800",])", {10, ExpectedValue}},
        {nested(kMaxJsonDepth + 1, ""), {kMaxJsonDepth, TooDeep}},
        {nested(kMaxJsonDepth + 1, "1"), {kMaxJsonDepth, TooDeep}},
        {"[" + nested(kMaxJsonDepth, "") + ",{\"a\":1}]", {kMaxJsonDepth, TooDeep}},
    };
    for (const Case& c : cases) {
        const PaddedText text(c.text);
        const auto checked = checkJson(text);
        ASSERT_TRUE(std::holds_alternative<JsonError>(checked)) << c.text.substr(0, 40);
        // Failure output is cut to 40 bytes because the nesting cases are over a hundred thousand
        // brackets long.
        EXPECT_EQ(std::get<JsonError>(checked), c.error) << c.text.substr(0, 40);
    }
}

TEST(JsonCheck, TheDescriptionNamesThePlaceAndTheFaultButNoneOfTheText) {
    const std::string secret = "do not show this back";
    // The text breaks off inside a string: 2 bytes before the name, 21 for it, 3 between and 21 of
    // value make 47, the offset expected below. Comparing the whole description shows that nothing
    // of the input slipped into it.
    const PaddedText text("{\"" + secret + "\":\"" + secret);
    const auto checked = checkJson(text);
    ASSERT_TRUE(std::holds_alternative<JsonError>(checked));
    EXPECT_EQ(describeJsonError(std::get<JsonError>(checked)),
              "invalid JSON at byte 47: unexpected end of the text");
    EXPECT_EQ(describeJsonError({.offset = 65536, .fault = JsonFault::TooDeep}),
              "invalid JSON at byte 65536: arrays and objects nested deeper than 65536 levels");
}

}  // namespace
}  // namespace halvardine::bridge
