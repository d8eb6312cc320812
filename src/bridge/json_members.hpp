#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "bridge/json_check.hpp"

// Reading parts of JSON text that checkJson accepted, without building a value: the
// members of an object, each with its value's kind and text, and the text of a string.
namespace halvardine::bridge {

enum class JsonKind : std::uint8_t { Object, Array, String, Number, Boolean, Null };

struct JsonMember {
    // The member's name, unescaped, with its lone surrogates kept apart (see
    // LoneSurrogates::Kept): two names are the same exactly when JSON.parse takes them
    // for the same.
    std::string name;
    JsonKind kind = JsonKind::Null;
    // The value's JSON text, without white space around it, within the checked text.
    std::string_view text;
};

enum class MemberWalk : std::uint8_t { Continue, Stop };

// Hands each member of an object to `visit`, in the order of the text, until it answers
// Stop. `object` is the text of a JSON object within `checked`, a text that checkJson
// accepted; nothing else may be given. `visit` may not walk another object itself. False
// when the walk could not be made: the memory for it was not to be had.
bool forEachMember(const PaddedText& checked, std::string_view object,
                   const std::function<MemberWalk(JsonMember)>& visit);

// How a string's lone surrogates, escapes of half of a UTF-16 pair that JSON.parse reads
// into a string, are written in UTF-8, which has no form for them.
enum class LoneSurrogates : std::uint8_t {
    // In the three bytes UTF-8's scheme would give them, which no valid UTF-8 holds, so
    // that strings that differ in them stay apart; for names only, never for text that
    // goes on.
    Kept,
    // As U+FFFD, as the engine writes such a string of the page in UTF-8.
    Replaced,
};

// The value of a JSON string, from its checked text with the quotes.
std::string jsonStringValue(std::string_view quoted, LoneSurrogates loneSurrogates);

}  // namespace halvardine::bridge
