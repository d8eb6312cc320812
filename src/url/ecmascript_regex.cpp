/*
 * Compiles an ECMAScript regular expression for ICU and runs it against whole inputs. compile
 * sends the source through toIcuRegexSyntax, a single pass that rewrites or rejects what ICU would
 * read differently, and keeps the resulting pattern in a shared, constant Compiled. matchWhole and
 * matches each create a fresh matcher from that pattern and hand it to matchesWholeInput, which
 * must set the work limit before matching starts. Syntax errors come back as an empty optional,
 * while a match that was given up is thrown.
 */
#include "url/ecmascript_regex.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace halvardine::url {

struct EcmaScriptRegex::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// The ASCII meaning ECMAScript gives these escapes; ICU's are Unicode-wide.
std::optional<std::string_view> asciiClass(char escape) {
    switch (escape) {
        case 'd':
            return "[0-9]";
        case 'D':
            return "[^0-9]";
        case 'w':
            return "[A-Za-z0-9_]";
        case 'W':
            return "[^A-Za-z0-9_]";
        default:
            return std::nullopt;
    }
}

// Escapes ECMAScript accepts with the "u" and "v" flags. Any other escaped
// letter or digit is a syntax error there, while ICU would give it a meaning.
bool isValidEscape(char escaped, bool inClass) {
    // "\A" and "\Q" are refused through this list, since ICU would read them as an input anchor
    // and the start of quoted text.
    constexpr std::string_view kLetters = "dDwWsSbBfnrtv0cxupPk123456789";
    constexpr std::string_view kSyntax = "^$\\.*+?()[]{}|/";
    // "-" is listed only here, so "[a\-z]" is accepted while "a\-z" outside a class is not.
    constexpr std::string_view kClassPunctuators = "-&!#%,:;<=>@`~";
    return kLetters.find(escaped) != std::string_view::npos ||
           kSyntax.find(escaped) != std::string_view::npos ||
           (inClass && kClassPunctuators.find(escaped) != std::string_view::npos);
}

// ICU counts a match's work in steps and stops it past the limit, in units of
// about ten thousand steps: some milliseconds on current machines, far more than
// any URL component needs, and a bound on the time a pathological pattern takes.
constexpr int32_t kMatchWorkLimit = 100;

bool matchesWholeInput(icu::RegexMatcher& matcher) {
    UErrorCode status = U_ZERO_ERROR;
    matcher.setTimeLimit(kMatchWorkLimit, status);
    const bool matched = U_SUCCESS(status) && matcher.matches(status);
    // Running out of backtracking storage is handled like running out of time: neither gives an
    // answer, and returning false would pass it off as "no match".
    if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW) {
        throw RegexMatchAbandoned();
    }
    return matched && U_SUCCESS(status);
}

}  // namespace

std::optional<std::string> toIcuRegexSyntax(std::string_view source) {
    std::string result;
    result.reserve(source.size() + 8);
    int classDepth = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        if (c == '\\') {
            if (i + 1 >= source.size()) {
                return std::nullopt;
            }
            // Taking the escaped character together with its backslash keeps "\[" and "\]" from
            // changing classDepth.
            const char escaped = source[++i];
            if (!isValidEscape(escaped, classDepth > 0)) {
                return std::nullopt;
            }
            if (const auto replacement = asciiClass(escaped)) {
                // The replacement is a bracketed set, which inside a class becomes a nested set:
                // "[\d_]" turns into "[[0-9]_]".
                result += *replacement;
            } else {
                result += '\\';
                result += escaped;
            }
            continue;
        }
        if (classDepth == 0) {
            // Both bracket pairs are complete classes, so they are tested before the plain "[" and
            // leave classDepth at 0. "(?!)" fails everywhere because an empty lookahead always
            // succeeds.
            if (c == '[' && source.substr(i, 3) == "[^]") {
                result += "[\\x{0}-\\x{10FFFF}]";
                i += 2;
            } else if (c == '[' && source.substr(i, 2) == "[]") {
                result += "(?!)";
                i += 1;
            } else if (c == '[') {
                ++classDepth;
                result += c;
            } else if (c == '$') {
                // ICU's own "$" would also match before a line terminator that ends the input.
                result += "\\z";
            } else {
                result += c;
            }
            continue;
        }
        const std::string_view operatorText = source.substr(i, 2);
        // "[a-z--b]" becomes "[a-z--[b]]". An operand starting with "[" is a set already, and one
        // starting with a backslash is left to the escape branch on the next round.
        if ((operatorText == "--" || operatorText == "&&") && i + 2 < source.size() &&
            source[i + 2] != '[' && source[i + 2] != '\\') {
            result += operatorText;
            result += '[';
            result += source[i + 2];
            result += ']';
            i += 2;
            continue;
        }
        if (c == '[') {
            ++classDepth;
        } else if (c == ']') {
            --classDepth;
        }
        result += c;
    }
    return result;
}

std::optional<EcmaScriptRegex> EcmaScriptRegex::compile(std::string_view source, bool ignoreCase) {
    const auto icuSource = toIcuRegexSyntax(source);
    if (!icuSource) {
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    std::unique_ptr<icu::RegexPattern> pattern(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(*icuSource),
                                   ignoreCase ? UREGEX_CASE_INSENSITIVE : 0, parseError, status));
    if (U_FAILURE(status) || !pattern) {
        return std::nullopt;
    }
    return EcmaScriptRegex(std::make_shared<const Compiled>(Compiled{std::move(pattern)}));
}

std::optional<EcmaScriptRegex::Groups> EcmaScriptRegex::matchWhole(std::string_view input) const {
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to this text without copying it, so text has to be a named object that
    // outlives the matcher.
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(input);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(text, status));
    if (U_FAILURE(status) || !matchesWholeInput(*matcher)) {
        return std::nullopt;
    }
    Groups groups;
    const int32_t count = matcher->groupCount();
    groups.reserve(static_cast<std::size_t>(count));
    // Group 0 is the whole match, so counting starts at 1 and group n is stored at groups[n - 1].
    for (int32_t group = 1; group <= count; ++group) {
        if (matcher->start(group, status) < 0) {
            groups.emplace_back(std::nullopt);
            continue;
        }
        std::string value;
        matcher->group(group, status).toUTF8String(value);
        groups.emplace_back(std::move(value));
    }
    return groups;
}

// Gives the same answer as matchWhole without converting the groups back to UTF-8.
bool EcmaScriptRegex::matches(std::string_view input) const {
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(input);
    std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(text, status));
    return U_SUCCESS(status) && matchesWholeInput(*matcher);
}

}  // namespace halvardine::url
