#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The grammar of the JSON a page sends, read byte by byte: the one place that decides,
// and tells where, why a text is not one JSON value.
namespace halvardine::bridge {

// How deeply arrays and objects may nest in the JSON a page sends. The page's
// JSON.stringify gives up with a RangeError near 45,600 levels, where its stack ends, so
// no value a page can write comes near this; text nested deeper was written by hand to
// make the shell work, and is refused before the shell spends memory on every level.
inline constexpr std::size_t kMaxJsonDepth = std::size_t{1} << 16;

// Why a text is not one JSON value.
enum class JsonFault : std::uint8_t {
    EndOfText,
    ExpectedValue,
    ExpectedMemberName,
    ExpectedColon,
    ExpectedCommaOrObjectEnd,
    ExpectedCommaOrArrayEnd,
    InvalidLiteral,
    InvalidNumber,
    InvalidEscape,
    ControlCharacter,
    InvalidUtf8,
    TextAfterValue,
    TooDeep,
};

// Where the text stopped fitting the grammar, and why.
struct JsonError {
    std::size_t offset = 0;  // in bytes from the start of the text
    JsonFault fault = JsonFault::EndOfText;
    bool operator==(const JsonError&) const = default;
};

// What the page is told: the fault and its place, such as "invalid JSON at byte 12:
// expected ',' or '}' after an object member". It never holds any of the text, which
// may be large, or written to be shown back.
std::string describeJsonError(const JsonError& error);

// The first fault of text read as exactly one JSON value by JSON.parse's grammar: white
// space around one value, numbers of any size, any \u escape, lone surrogates among
// them, which JSON.stringify writes for a string that holds half of a pair, and nesting
// up to kMaxJsonDepth levels. Nothing when the text is one such value. Takes time in
// proportion to the text and memory in proportion to its depth.
std::optional<JsonError> findJsonError(std::string_view text);

}  // namespace halvardine::bridge
