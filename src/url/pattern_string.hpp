#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvardine::url::pattern {

// The pattern syntax of URL patterns: fixed text, named groups (":id"),
// regular-expression groups ("(\\d+)"), wildcards ("*"), "{…}" groupings and the
// modifiers ? * +. Each URL component is one pattern string.

// Raised by the parsing steps when a pattern is not well formed; the URL pattern
// type turns it into its error value at its public entry points.
struct PatternError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class TokenType {
    Open,
    Close,
    Regexp,
    Name,
    Char,
    EscapedChar,
    OtherModifier,
    Asterisk,
    End,
    InvalidChar,
};

struct Token {
    TokenType type = TokenType::InvalidChar;
    // In code points from the start of the pattern.
    std::size_t index = 0;
    std::string value;
};

enum class TokenizePolicy { Strict, Lenient };

// Strict tokenizing raises PatternError where lenient tokenizing makes an
// InvalidChar token.
std::vector<Token> tokenize(std::u32string_view input, TokenizePolicy policy);

enum class PartType { FixedText, Regexp, SegmentWildcard, FullWildcard };
enum class Modifier { None, Optional, ZeroOrMore, OneOrMore };

struct Part {
    PartType type = PartType::FixedText;
    std::string value;
    Modifier modifier = Modifier::None;
    std::string name;
    std::string prefix;
    std::string suffix;
};

struct Options {
    // One ASCII character or empty: "." for hostnames, "/" for paths.
    std::string delimiter;
    std::string prefix;
    bool ignoreCase = false;
};

// Validates and canonicalises a piece of fixed text of a component; raises
// PatternError when the text cannot be part of that component.
using EncodingCallback = std::function<std::string(std::string_view)>;

std::vector<Part> parsePatternString(std::u32string_view input, const Options& options,
                                     const EncodingCallback& encode);

// The regular expression a part list stands for, with the names of its groups
// in the order of their capturing groups.
std::pair<std::string, std::vector<std::string>> generateRegularExpression(
    const std::vector<Part>& parts, const Options& options);

// The canonical pattern string of a part list.
std::string generatePatternString(const std::vector<Part>& parts, const Options& options);

std::string escapePatternString(std::string_view input);

bool isValidNameCodePoint(char32_t codePoint, bool first);

std::u32string toCodePoints(std::string_view utf8);
std::string toUtf8(std::u32string_view codePoints);

}  // namespace halvardine::url::pattern
