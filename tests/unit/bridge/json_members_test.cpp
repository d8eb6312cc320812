/*
 * Walks the members of a JSON object with forEachMember and unescapes single strings with
 * jsonStringValue. A walk runs over text that checkJson has already accepted, together with the
 * PaddedText it came from, and hands members to a callback that decides whether to go on. The
 * tests pin what a member's text contains, that walks do not nest, and the two treatments of a
 * surrogate without its partner.
 */
#include "bridge/json_members.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvardine::bridge {
namespace {

// Owns its strings, since the PaddedText inside membersOf is gone by the time the results are
// compared.
struct Member {
    std::string name;
    JsonKind kind;
    std::string text;
    bool operator==(const Member&) const = default;
};

// Lets GoogleTest print a member in a failure message; the kind shows as its number.
std::ostream& operator<<(std::ostream& out, const Member& member) {
    return out << member.name << " (" << static_cast<int>(member.kind) << ") " << member.text;
}

// The default SIZE_MAX is a count no walk reaches, so it means all members.
std::vector<Member> membersOf(std::string_view text, std::size_t stopAfter = SIZE_MAX) {
    const PaddedText padded(text);
    const auto checked = checkJson(padded);
    EXPECT_TRUE(std::holds_alternative<std::string_view>(checked)) << text;
    std::vector<Member> members;
    // The walk answers true even when the callback stops it early, so a stop is not reported as a
    // failure.
    const bool walked =
        forEachMember(padded, std::get<std::string_view>(checked), [&](JsonMember member) {
            members.push_back({std::move(member.name), member.kind, std::string(member.text)});
            // Counted after the push: the member that reaches the bound is kept and the next one
            // is never visited.
            return members.size() == stopAfter ? MemberWalk::Stop : MemberWalk::Continue;
        });
    EXPECT_TRUE(walked) << text;
    return members;
}

TEST(JsonMembers, EachMemberComesWithItsNameKindAndExactText) {
    using enum JsonKind;
    const std::string text =
        " { \"o\" : { \"a\" : [ 1 ] } , \"a\":[ ] ,\"s\" :\"x\\\"}\" , \"n\":-1.5e3 ,"
        "\"t\":true,\"f\" :false , \"z\": null,\"\\u0063md\":\"c\",\"s\":\"again\"\n}\n";
    EXPECT_EQ(membersOf(text), (std::vector<Member>{
                                   {"o", Object, R"({ "a" : [ 1 ] })"},
                                   {"a", Array, "[ ]"},
                                   {"s", String, R"("x\"}")"},
                                   {"n", Number, "-1.5e3"},
                                   {"t", Boolean, "true"},
                                   {"f", Boolean, "false"},
                                   {"z", Null, "null"},
                                   {"cmd", String, R"("c")"},
                                   {"s", String, R"("again")"},
                               }));
    EXPECT_EQ(membersOf(R"({"a":1,"b":2,"c":3})", 2),
              (std::vector<Member>{{"a", Number, "1"}, {"b", Number, "2"}}));
    EXPECT_TRUE(membersOf("{}").empty());
    // Values simdjson's own readers refuse pass as their text.
    EXPECT_EQ(
        membersOf(R"({"\ud800":"\udc00","big":1e400})"),
        (std::vector<Member>{{"\xed\xa0\x80", String, R"("\udc00")"}, {"big", Number, "1e400"}}));
}

TEST(JsonMembers, AWalkCannotStartInsideAnother) {
    const PaddedText padded(R"({"a":{"b":1}})");
    const std::string_view text = padded.text();
    // Starts as true so that the test also fails if the outer callback never runs. The refused
    // inner walk must not disturb the outer one, which still answers true.
    bool innerWalked = true;
    EXPECT_TRUE(forEachMember(padded, text, [&](JsonMember member) {
        innerWalked =
            forEachMember(padded, member.text, [](JsonMember) { return MemberWalk::Continue; });
        return MemberWalk::Continue;
    }));
    EXPECT_FALSE(innerWalked);
}

TEST(JsonMembers, StringsAreUnescapedWithLoneSurrogatesKeptOrReplaced) {
    struct Case {
        std::string quoted;
        std::string kept;
        std::string replaced;
    };
    // U+D83D alone is kept as the three bytes ED A0 BD or replaced by U+FFFD, EF BF BD; a proper
    // pair becomes one four-byte character under both settings. The length 6 counts the NUL, two
    // bytes and three bytes, since a plain literal would end at the NUL. "A" is a literal of its
    // own because it would otherwise be read as another digit of the hex escape.
    const std::vector<Case> cases = {
        {R"("plain")", "plain", "plain"},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t", "\"\\/\b\f\n\r\t"},
        {R"("\u0000\u00e9\u20AC")", std::string("\0\xc3\xa9\xe2\x82\xac", 6),
         std::string("\0\xc3\xa9\xe2\x82\xac", 6)},
        {R"("\ud83d\ude00 x")", "\xf0\x9f\x98\x80 x", "\xf0\x9f\x98\x80 x"},
        {R"("\ud83d")", "\xed\xa0\xbd", "\xef\xbf\xbd"},
        {R"("a\udc00\ud83d")", "a\xed\xb0\x80\xed\xa0\xbd", "a\xef\xbf\xbd\xef\xbf\xbd"},
        {R"("\ud83d\u0041")",
         "\xed\xa0\xbd"
         "A",
         "\xef\xbf\xbd"
         "A"},
        {"\"\xc3\xa9 raw\"", "\xc3\xa9 raw", "\xc3\xa9 raw"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jsonStringValue(c.quoted, LoneSurrogates::Kept), c.kept) << c.quoted;
        EXPECT_EQ(jsonStringValue(c.quoted, LoneSurrogates::Replaced), c.replaced) << c.quoted;
    }
}

}  // namespace
}  // namespace halvardine::bridge
