/*
 * Reads a text byte by byte as one JSON value and finds the first place where it stops fitting the
 * grammar. The loop in read() holds what is expected next; each step consumes part of the text and
 * answers the next expectation, or nothing once it has recorded a fault. The steps share the
 * position and the stack of open containers, so a level of nesting costs one byte on the heap and
 * no recursion. A fault is kept as an offset and a kind, which describeJsonError turns into words
 * without needing the text.
 */
#include "bridge/json_grammar.hpp"

#include <vector>

#include "url/ascii.hpp"
#include "url/utf8.hpp"

namespace halvardine::bridge {
namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// What the reader expects next. Containers are held on a stack of their own, so that
// nesting costs no native stack.
enum class Expect { Value, MemberName, AfterValue };

// Holds a view of the text, not a copy, so the text must outlive the reader. One reader makes one
// pass: the position is not rewound after read().
class GrammarReader {
  public:
    explicit GrammarReader(std::string_view text) : text_(text) {}

    // For "[1]", open() pushes ']' and asks for a value, number() reads the 1, afterValue() pops
    // the ']', and the empty stack at byte 3, the text's end, finishes the read without a fault.
    std::optional<JsonError> read() {
        Expect next = Expect::Value;
        while (true) {
            skipWhiteSpace();
            std::optional<Expect> after;
            switch (next) {
                case Expect::Value:
                    after = value();
                    break;
                case Expect::MemberName:
                    after = memberName();
                    break;
                case Expect::AfterValue:
                    // With no container open the outermost value is complete. White space was
                    // skipped above, so a byte left here is a second token, as in "1 2", which
                    // fails at byte 2.
                    if (containers_.empty()) {
                        if (position_ != text_.size()) {
                            fail(JsonFault::TextAfterValue);
                        }
                        return error_;
                    }
                    after = afterValue();
                    break;
            }
            if (!after) {
                return error_;
            }
            next = *after;
        }
    }

  private:
    bool atEnd() const { return position_ == text_.size(); }
    // Answers '\0' at the end, so that the steps can compare without a bounds check. A real NUL
    // byte matches no token either; the offset is what lets fail() tell the two apart.
    char peek() const { return atEnd() ? '\0' : text_[position_]; }

    // A fault found at the end of the text is always that the text ended.
    std::nullopt_t fail(JsonFault fault, std::size_t at) {
        error_ =
            JsonError{.offset = at, .fault = at == text_.size() ? JsonFault::EndOfText : fault};
        // Converts to the empty optional each step returns, which makes read() stop; a later fault
        // can therefore never replace the first.
        return std::nullopt;
    }
    std::nullopt_t fail(JsonFault fault) { return fail(fault, position_); }

    void skipWhiteSpace() {
        while (!atEnd() && isWhiteSpace(text_[position_])) {
            ++position_;
        }
    }

    std::optional<Expect> value() {
        switch (peek()) {
            case '{':
            case '[':
                return open();
            case '"':
                return string() ? std::optional(Expect::AfterValue) : std::nullopt;
            case 't':
                return literal("true");
            case 'f':
                return literal("false");
            case 'n':
                return literal("null");
            default:
                // A '+' or '.' cannot begin a JSON number and so is reported as a missing value.
                if (peek() == '-' || isDigit(peek())) {
                    return number();
                }
                return fail(JsonFault::ExpectedValue);
        }
    }

    std::optional<Expect> open() {
        // Checked before the bracket is consumed, so the offset names the bracket that goes one
        // level too deep. An empty container at that depth is refused too, although it would never
        // be pushed.
        if (containers_.size() == kMaxJsonDepth) {
            return fail(JsonFault::TooDeep);
        }
        const char opening = text_[position_++];
        const char closing = opening == '{' ? '}' : ']';
        skipWhiteSpace();
        // An empty container is closed here and never reaches the stack. This is the one place
        // where a closing bracket may stand instead of a first value or member name.
        if (peek() == closing) {
            ++position_;
            return Expect::AfterValue;
        }
        containers_.push_back(closing);
        return opening == '{' ? Expect::MemberName : Expect::Value;
    }

    std::optional<Expect> memberName() {
        if (peek() != '"') {
            return fail(JsonFault::ExpectedMemberName);
        }
        if (!string()) {
            return std::nullopt;
        }
        skipWhiteSpace();
        if (peek() != ':') {
            return fail(JsonFault::ExpectedColon);
        }
        ++position_;
        return Expect::Value;
    }

    std::optional<Expect> afterValue() {
        // read() calls this only while a container is open, so the stack has a last element.
        const char closing = containers_.back();
        if (peek() == ',') {
            ++position_;
            // Asking for a full value or name after the comma is what refuses trailing commas:
            // "[1,]" fails at byte 3 with ExpectedValue.
            return closing == '}' ? Expect::MemberName : Expect::Value;
        }
        if (peek() == closing) {
            ++position_;
            containers_.pop_back();
            return Expect::AfterValue;
        }
        return fail(closing == '}' ? JsonFault::ExpectedCommaOrObjectEnd
                                   : JsonFault::ExpectedCommaOrArrayEnd);
    }

    std::optional<Expect> literal(std::string_view word) {
        const std::string_view rest = text_.substr(position_);
        // What follows the word is not looked at here: "truex" passes this step, then fails in
        // read() at byte 4 as text after the value.
        if (rest.starts_with(word)) {
            position_ += word.size();
            return Expect::AfterValue;
        }
        // A text cut short inside the word ended too early; anything else is not the word.
        if (word.starts_with(rest)) {
            // The offset is the text's end, not the word's start: "tru" fails at byte 3, while
            // "trx" is an invalid literal at byte 0.
            return fail(JsonFault::EndOfText, text_.size());
        }
        return fail(JsonFault::InvalidLiteral);
    }

    // -? (0 | [1-9][0-9]*) (.[0-9]+)? ([eE][+-]?[0-9]+)?, of any magnitude: JSON.parse
    // reads 1e400 as Infinity and 2^64 and beyond as the nearest double.
    std::optional<Expect> number() {
        if (peek() == '-') {
            ++position_;
        }
        if (peek() == '0') {
            ++position_;
            // A leading zero must be the whole integer part, so "01" fails at byte 1.
            if (isDigit(peek())) {
                return fail(JsonFault::InvalidNumber);
            }
        } else if (!digits()) {
            return fail(JsonFault::InvalidNumber);
        }
        if (peek() == '.') {
            ++position_;
            // At least one digit must follow the point: "1.e5" is an invalid number at byte 2,
            // while "1." fails there as the end of the text.
            if (!digits()) {
                return fail(JsonFault::InvalidNumber);
            }
        }
        if (peek() == 'e' || peek() == 'E') {
            ++position_;
            if (peek() == '+' || peek() == '-') {
                ++position_;
            }
            if (!digits()) {
                return fail(JsonFault::InvalidNumber);
            }
        }
        return Expect::AfterValue;
    }

    // Consumes a run of digits and tells whether there was at least one.
    bool digits() {
        const std::size_t start = position_;
        while (isDigit(peek())) {
            ++position_;
        }
        return position_ != start;
    }

    // From the opening quote past the closing one.
    bool string() {
        ++position_;
        while (true) {
            // Passes over plain ASCII in a tight loop and stops only at bytes that need a
            // decision. 0x7F counts as plain, since JSON requires escapes only below 0x20.
            while (!atEnd()) {
                const auto byte = static_cast<unsigned char>(text_[position_]);
                if (byte < 0x20 || byte >= 0x80 || byte == '"' || byte == '\\') {
                    break;
                }
                ++position_;
            }
            if (atEnd()) {
                fail(JsonFault::EndOfText);
                return false;
            }
            const auto byte = static_cast<unsigned char>(text_[position_]);
            if (byte == '"') {
                ++position_;
                return true;
            }
            // Each of the three either moves past what it read or records a fault, so the outer
            // loop always advances or ends.
            const bool fits = byte == '\\' ? escape() : byte < 0x20 ? controlCharacter() : utf8();
            if (!fits) {
                return false;
            }
        }
    }

    bool controlCharacter() {
        fail(JsonFault::ControlCharacter);
        return false;
    }

    // Any of \" \\ \/ \b \f \n \r \t and \u with four hex digits, whatever code unit
    // they name: a lone surrogate is valid JSON, and JSON.parse reads it.
    bool escape() {
        // Keeps the backslash's place, so that a bad escape is reported where it begins, not at
        // the digit or letter that spoiled it.
        const std::size_t start = position_++;
        const char kind = peek();
        // The '\0' that peek() gives at the end is not in this set, so a text ending right after
        // the backslash goes on to the fault below.
        if (std::string_view("\"\\/bfnrt").find(kind) != std::string_view::npos) {
            ++position_;
            return true;
        }
        if (kind != 'u') {
            // Passing the end position makes fail() report EndOfText for an escape cut short; a
            // wrong letter is InvalidEscape at the backslash.
            fail(JsonFault::InvalidEscape, atEnd() ? position_ : start);
            return false;
        }
        ++position_;
        for (int i = 0; i < 4; ++i) {
            if (!url::hexDigitValue(peek())) {
                fail(JsonFault::InvalidEscape, atEnd() ? position_ : start);
                return false;
            }
            ++position_;
        }
        return true;
    }

    // One well-formed UTF-8 sequence of two to four bytes.
    bool utf8() {
        // The lead byte decides the length and the range of the second byte, which UTF-8 narrows
        // for some leads to exclude overlong forms and surrogates. Later bytes take the full 0x80
        // to 0xBF.
        const auto [length, low, high] =
            url::utf8Lead(static_cast<unsigned char>(text_[position_]));
        if (length < 2) {
            fail(JsonFault::InvalidUtf8);
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const std::size_t at = position_ + i;
            // A byte past the end counts as 0, which is below the range. A sequence cut off by the
            // end is thus InvalidUtf8 at its lead byte, not EndOfText.
            const auto next = at < text_.size() ? static_cast<unsigned char>(text_[at]) : 0;
            if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
                fail(JsonFault::InvalidUtf8);
                return false;
            }
        }
        position_ += length;
        return true;
    }

    std::string_view text_;
    std::size_t position_ = 0;
    // The closing bracket of each open container, innermost last.
    std::vector<char> containers_;
    // Empty until a step fails, and so also the result of a successful read.
    std::optional<JsonError> error_;
};

}  // namespace

std::string describeJsonError(const JsonError& error) {
    std::string reason;
    // There is no default case: a fault added to JsonFault needs its words here, or the message
    // ends with an empty reason.
    switch (error.fault) {
        case JsonFault::EndOfText:
            reason = "unexpected end of the text";
            break;
        case JsonFault::ExpectedValue:
            reason = "expected a value";
            break;
        case JsonFault::ExpectedMemberName:
            reason = "expected a member name in double quotes";
            break;
        case JsonFault::ExpectedColon:
            reason = "expected ':' after a member name";
            break;
        case JsonFault::ExpectedCommaOrObjectEnd:
            reason = "expected ',' or '}' after an object member";
            break;
        case JsonFault::ExpectedCommaOrArrayEnd:
            reason = "expected ',' or ']' after an array element";
            break;
        case JsonFault::InvalidLiteral:
            reason = "expected true, false or null";
            break;
        case JsonFault::InvalidNumber:
            reason = "invalid number";
            break;
        case JsonFault::InvalidEscape:
            reason = "invalid escape in a string";
            break;
        case JsonFault::ControlCharacter:
            reason = "unescaped control character in a string";
            break;
        case JsonFault::InvalidUtf8:
            reason = "invalid UTF-8";
            break;
        case JsonFault::TextAfterValue:
            reason = "text after the value";
            break;
        case JsonFault::TooDeep:
            reason = "arrays and objects nested deeper than " + std::to_string(kMaxJsonDepth) +
                     " levels";
            break;
    }
    // The offset counts from 0, and checkJson has already added the three bytes of a skipped
    // byte-order mark.
    return "invalid JSON at byte " + std::to_string(error.offset) + ": " + reason;
}

// An empty text gives EndOfText at byte 0. A byte-order mark is not skipped here; left in place,
// it fails as ExpectedValue.
std::optional<JsonError> findJsonError(std::string_view text) {
    return GrammarReader(text).read();
}

}  // namespace halvardine::bridge
