/*
 * Turns the text of a URL pattern into a list of parts, and a part list back into a regular
 * expression or a canonical pattern string. Tokenizer first cuts the code points into tokens, then
 * PatternParser reads them left to right and gathers plain text until something else forces it out
 * as one encoded part. Both classes move their result out at the end, so an object serves for one
 * run. The generators need the same Options that parsing used, because a segment wildcard is
 * stored without its expression and is rebuilt from the delimiter.
 */
#include "url/pattern_string.hpp"

#include <unicode/uchar.h>

#include <optional>

#include "url/percent_encoding.hpp"
#include "url/utf8.hpp"

namespace halvardine::url::pattern {
namespace {

bool isAscii(char32_t c) {
    return c < 0x80;
}

// Splits a pattern into tokens in one pass. index_ is the start of the token being read and
// nextIndex_ the place of the next code point to load; looking ahead moves nextIndex_ alone, so a
// scan can be dropped without losing the token's start.
class Tokenizer {
  public:
    Tokenizer(std::u32string_view input, TokenizePolicy policy) : input_(input), policy_(policy) {}

    std::vector<Token> run();

  private:
    // Reads without a bounds check, so a caller must know that nextIndex_ is below the input size.
    void getNextCodePoint() { codePoint_ = input_[nextIndex_++]; }
    void seekAndGetNextCodePoint(std::size_t index) {
        nextIndex_ = index;
        getNextCodePoint();
    }
    // Records the token at index_ and then moves index_ to nextPosition, which is what makes the
    // loop in run advance. The value may be narrower than the token: for ":id" at 0 the index is
    // 0, but the value is "id", taken from position 1.
    void addToken(TokenType type, std::size_t nextPosition, std::size_t valuePosition,
                  std::size_t valueLength) {
        tokens_.push_back({.type = type,
                           .index = index_,
                           .value = toUtf8(input_.substr(valuePosition, valueLength))});
        index_ = nextPosition;
    }
    void addToken(TokenType type, std::size_t nextPosition, std::size_t valuePosition) {
        addToken(type, nextPosition, valuePosition, nextPosition - valuePosition);
    }
    void addToken(TokenType type) { addToken(type, nextIndex_, index_); }
    // Throws under the strict policy. Otherwise the text from valuePosition to nextPosition
    // becomes an InvalidChar token and scanning resumes at nextPosition, so callers must return
    // straight after this call.
    void error(std::size_t nextPosition, std::size_t valuePosition) {
        if (policy_ == TokenizePolicy::Strict) {
            throw PatternError("invalid pattern syntax");
        }
        addToken(TokenType::InvalidChar, nextPosition, valuePosition);
    }
    void name();
    void regexp();

    std::u32string_view input_;
    TokenizePolicy policy_;
    std::vector<Token> tokens_;
    std::size_t index_ = 0;
    std::size_t nextIndex_ = 0;
    char32_t codePoint_ = 0;
};

std::vector<Token> Tokenizer::run() {
    while (index_ < input_.size()) {
        seekAndGetNextCodePoint(index_);
        switch (codePoint_) {
            case U'*':
                addToken(TokenType::Asterisk);
                break;
            case U'+':
            case U'?':
                addToken(TokenType::OtherModifier);
                break;
            case U'\\':
                // A backslash at the very end has nothing to escape, and reading on would pass the
                // end of the input.
                if (index_ == input_.size() - 1) {
                    error(nextIndex_, index_);
                } else {
                    // The value starts after the backslash, so "\:" gives an EscapedChar token
                    // whose value is ":".
                    const std::size_t escapedIndex = nextIndex_;
                    getNextCodePoint();
                    addToken(TokenType::EscapedChar, nextIndex_, escapedIndex);
                }
                break;
            case U'{':
                addToken(TokenType::Open);
                break;
            case U'}':
                addToken(TokenType::Close);
                break;
            case U':':
                name();
                break;
            case U'(':
                regexp();
                break;
            default:
                addToken(TokenType::Char);
        }
    }
    // The End token is added even for empty input. PatternParser reads its tokens without a bounds
    // check and relies on this one to stop.
    addToken(TokenType::End, index_, index_);
    return std::move(tokens_);
}

// Extends the name while code points are valid in one. For ":id/" the scan starts at 1 and stops
// at 3, giving "id"; the "/" was loaded to test it, but the token ends at namePosition, so run
// reads it again.
void Tokenizer::name() {
    std::size_t namePosition = nextIndex_;
    const std::size_t nameStart = namePosition;
    while (namePosition < input_.size()) {
        seekAndGetNextCodePoint(namePosition);
        if (!isValidNameCodePoint(codePoint_, namePosition == nameStart)) {
            break;
        }
        namePosition = nextIndex_;
    }
    // A colon with no name after it is an error. Leniently, the colon alone becomes the invalid
    // token and the text after it is tokenized afresh.
    if (namePosition <= nameStart) {
        error(nameStart, index_);
        return;
    }
    addToken(TokenType::Name, namePosition, nameStart);
}

// Finds the parenthesis that closes the group by counting depth, starting at 1 for the one run has
// read. Parentheses count even inside a character class, so a literal one has to be escaped. Each
// error resumes just after the opening parenthesis, so in lenient mode the contents are tokenized
// as ordinary pattern text.
void Tokenizer::regexp() {
    int depth = 1;
    std::size_t regexpPosition = nextIndex_;
    const std::size_t regexpStart = regexpPosition;
    while (regexpPosition < input_.size()) {
        seekAndGetNextCodePoint(regexpPosition);
        // Code points outside ASCII are refused, and so is a leading "?", which would turn the
        // capturing group that generateRegularExpression puts around this text into a group of
        // another kind.
        if (!isAscii(codePoint_) || (regexpPosition == regexpStart && codePoint_ == U'?')) {
            error(regexpStart, index_);
            return;
        }
        if (codePoint_ == U'\\') {
            if (regexpPosition == input_.size() - 1) {
                error(regexpStart, index_);
                return;
            }
            // The escaped code point is consumed together with its backslash, so "\(" and "\)"
            // leave the depth alone.
            getNextCodePoint();
            if (!isAscii(codePoint_)) {
                error(regexpStart, index_);
                return;
            }
            regexpPosition = nextIndex_;
            continue;
        }
        if (codePoint_ == U')') {
            if (--depth == 0) {
                regexpPosition = nextIndex_;
                break;
            }
        } else if (codePoint_ == U'(') {
            ++depth;
            // An opening parenthesis as the last code point can't be closed, and the look-ahead
            // below would read past the end.
            if (regexpPosition == input_.size() - 1) {
                error(regexpStart, index_);
                return;
            }
            // Only groups that do not capture ("(?:", "(?=" …) may nest: a
            // capturing one would shift the numbers of the groups after it.
            const std::size_t temporaryPosition = nextIndex_;
            getNextCodePoint();
            if (codePoint_ != U'?') {
                error(regexpStart, index_);
                return;
            }
            // Undoes the look-ahead, so the "?" goes through the loop like any other code point.
            nextIndex_ = temporaryPosition;
        }
        regexpPosition = nextIndex_;
    }
    if (depth != 0) {
        error(regexpStart, index_);
        return;
    }
    // Leaves out the closing parenthesis. For "(\d+)" at 0, regexpStart is 1 and regexpPosition
    // ends at 5, so the length is 5 - 1 - 1 = 3 and the value is "\d+".
    const std::size_t regexpLength = regexpPosition - regexpStart - 1;
    if (regexpLength == 0) {
        error(regexpStart, index_);
        return;
    }
    addToken(TokenType::Regexp, regexpPosition, regexpStart, regexpLength);
}

constexpr std::string_view kFullWildcardRegexp = ".*";

// Appends pieces one by one. Chains of operator+ on temporaries set off a false
// -Wrestrict warning in GCC 12's optimiser.
void append(std::string& output, std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) {
        output += piece;
    }
}

// Puts a backslash before each character with a meaning in a regular expression. Working byte by
// byte is fine for UTF-8, because all these characters are ASCII and no byte of a longer sequence
// equals one.
std::string escapeRegexpString(std::string_view input) {
    std::string result;
    for (const char c : input) {
        if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) {
            result += '\\';
        }
        result += c;
    }
    return result;
}

// One or more characters other than the delimiter, as few as possible: "/" gives "[^\/]+?". An
// empty delimiter gives "[^]+?", which relies on the ECMAScript reading of "[^]" as any character.
std::string segmentWildcardRegexp(const Options& options) {
    std::string result = "[^";
    append(result, {escapeRegexpString(options.delimiter), "]+?"});
    return result;
}

std::string_view modifierText(Modifier modifier) {
    switch (modifier) {
        case Modifier::ZeroOrMore:
            return "*";
        case Modifier::Optional:
            return "?";
        case Modifier::OneOrMore:
            return "+";
        case Modifier::None:
            break;
    }
    return "";
}

// Builds parts from a token list that must end with an End token. Options and the callback are
// held by reference and have to outlive the parser. The token list doesn't change while parsing,
// so the pointers handed out by the tryConsume methods stay valid.
class PatternParser {
  public:
    PatternParser(std::vector<Token> tokens, const Options& options, const EncodingCallback& encode)
        : tokens_(std::move(tokens)),
          options_(options),
          encode_(encode),
          segmentWildcard_(segmentWildcardRegexp(options)) {}

    std::vector<Part> run();

  private:
    // Returns the current token and steps past it if the type fits; otherwise it returns null and
    // stays put. End is consumed last, so index_ is in range at each earlier call.
    const Token* tryConsume(TokenType type) {
        if (tokens_[index_].type != type) {
            return nullptr;
        }
        return &tokens_[index_++];
    }
    // An asterisk has its own token type because its meaning depends on its place: directly after
    // a group it is a modifier, elsewhere a wildcard.
    const Token* tryConsumeModifier() {
        const Token* token = tryConsume(TokenType::OtherModifier);
        return token != nullptr ? token : tryConsume(TokenType::Asterisk);
    }
    // After a name an asterisk is left alone, so that ":id*" reads as a repeated "id" and not as a
    // name followed by a wildcard.
    const Token* tryConsumeRegexpOrWildcard(const Token* nameToken) {
        const Token* token = tryConsume(TokenType::Regexp);
        if (nameToken == nullptr && token == nullptr) {
            token = tryConsume(TokenType::Asterisk);
        }
        return token;
    }
    void consumeRequired(TokenType type) {
        if (tryConsume(type) == nullptr) {
            throw PatternError("invalid pattern syntax");
        }
    }
    std::string consumeText() {
        std::string result;
        for (;;) {
            const Token* token = tryConsume(TokenType::Char);
            if (token == nullptr) {
                token = tryConsume(TokenType::EscapedChar);
            }
            if (token == nullptr) {
                return result;
            }
            result += token->value;
        }
    }
    // Emits the gathered text as one part. The callback gets the whole run at once instead of
    // single characters, and isn't called for empty text. This has to happen before a group's part
    // is pushed, or the parts would be out of order.
    void maybeAddPartFromPendingFixedValue() {
        if (pendingFixedValue_.empty()) {
            return;
        }
        std::string encoded = encode_(pendingFixedValue_);
        pendingFixedValue_.clear();
        parts_.push_back({.type = PartType::FixedText, .value = std::move(encoded)});
    }
    void addPart(std::string_view prefix, const Token* nameToken,
                 const Token* regexpOrWildcardToken, std::string_view suffix,
                 const Token* modifierToken);
    bool isDuplicateName(std::string_view name) const {
        for (const Part& part : parts_) {
            if (part.name == name) {
                return true;
            }
        }
        return false;
    }

    std::vector<Token> tokens_;
    const Options& options_;
    const EncodingCallback& encode_;
    std::string segmentWildcard_;
    std::vector<Part> parts_;
    std::string pendingFixedValue_;
    std::size_t index_ = 0;
    unsigned nextNumericName_ = 0;
};

// Each round tries a group with an optional character before it, then a single piece of plain
// text, then a "{…}" grouping, and finally the end.
std::vector<Part> PatternParser::run() {
    while (index_ < tokens_.size()) {
        const Token* charToken = tryConsume(TokenType::Char);
        const Token* nameToken = tryConsume(TokenType::Name);
        const Token* regexpOrWildcardToken = tryConsumeRegexpOrWildcard(nameToken);
        if (nameToken != nullptr || regexpOrWildcardToken != nullptr) {
            std::string prefix = charToken != nullptr ? charToken->value : std::string();
            // A character directly before a group belongs to the group only if it is the prefix
            // from the options. With "/" as prefix, the slash in "/:id?" is optional along with
            // the id, while the "a" in "a:id?" is fixed text. An escaped slash has another token
            // type and so stays fixed text.
            if (!prefix.empty() && prefix != options_.prefix) {
                pendingFixedValue_ += prefix;
                prefix.clear();
            }
            maybeAddPartFromPendingFixedValue();
            const Token* modifierToken = tryConsumeModifier();
            addPart(prefix, nameToken, regexpOrWildcardToken, "", modifierToken);
            continue;
        }
        const Token* fixedToken = charToken;
        if (fixedToken == nullptr) {
            fixedToken = tryConsume(TokenType::EscapedChar);
        }
        if (fixedToken != nullptr) {
            pendingFixedValue_ += fixedToken->value;
            continue;
        }
        if (tryConsume(TokenType::Open) != nullptr) {
            std::string prefix = consumeText();
            nameToken = tryConsume(TokenType::Name);
            regexpOrWildcardToken = tryConsumeRegexpOrWildcard(nameToken);
            // Groupings don't nest: consumeText stops at an opening brace, and the required Close
            // then throws.
            const std::string suffix = consumeText();
            consumeRequired(TokenType::Close);
            const Token* modifierToken = tryConsumeModifier();
            addPart(prefix, nameToken, regexpOrWildcardToken, suffix, modifierToken);
            continue;
        }
        // What is left must be the End token. A stray "}" or a "+" with no group before it throws
        // here.
        maybeAddPartFromPendingFixedValue();
        consumeRequired(TokenType::End);
    }
    return std::move(parts_);
}

// Turns one group, or one "{…}" grouping, into a part. A null nameToken or regexpOrWildcardToken
// means that the pattern had none, and a null modifierToken means exactly one occurrence.
void PatternParser::addPart(std::string_view prefix, const Token* nameToken,
                            const Token* regexpOrWildcardToken, std::string_view suffix,
                            const Token* modifierToken) {
    Modifier modifier = Modifier::None;
    if (modifierToken != nullptr) {
        modifier = modifierToken->value == "?"   ? Modifier::Optional
                   : modifierToken->value == "*" ? Modifier::ZeroOrMore
                                                 : Modifier::OneOrMore;
    }
    // A grouping of plain text without a modifier changes nothing, so its text joins its
    // neighbours: "a{b}c" becomes the single part "abc". The text is added unencoded, since the
    // flush encodes it later. The suffix is empty in this case, because consumeText took all the
    // text as prefix.
    if (nameToken == nullptr && regexpOrWildcardToken == nullptr && modifier == Modifier::None) {
        pendingFixedValue_ += prefix;
        return;
    }
    maybeAddPartFromPendingFixedValue();
    if (nameToken == nullptr && regexpOrWildcardToken == nullptr) {
        // A grouping with nothing in it, such as "{}?", adds no part.
        if (prefix.empty()) {
            return;
        }
        parts_.push_back(
            {.type = PartType::FixedText, .value = encode_(prefix), .modifier = modifier});
        return;
    }
    std::string regexpValue;
    if (regexpOrWildcardToken == nullptr) {
        regexpValue = segmentWildcard_;
    } else if (regexpOrWildcardToken->type == TokenType::Asterisk) {
        regexpValue = kFullWildcardRegexp;
    } else {
        regexpValue = regexpOrWildcardToken->value;
    }
    PartType type = PartType::Regexp;
    // An expression written out by hand that equals a wildcard's is stored as that wildcard, so
    // "(.*)" and "*" give the same kind of part. The value is cleared because the type now says it
    // all; the generators put the expression back.
    if (regexpValue == segmentWildcard_) {
        type = PartType::SegmentWildcard;
        regexpValue.clear();
    } else if (regexpValue == kFullWildcardRegexp) {
        type = PartType::FullWildcard;
        regexpValue.clear();
    }
    std::string name;
    if (nameToken != nullptr) {
        name = nameToken->value;
    } else {
        // Unnamed groups are numbered from 0 among themselves: "/(a)/:id/(b)" has the names "0",
        // "id" and "1". These can't clash with written names, which can't start with a digit.
        name = std::to_string(nextNumericName_++);
    }
    if (isDuplicateName(name)) {
        throw PatternError("duplicate group name");
    }
    parts_.push_back({.type = type,
                      .value = std::move(regexpValue),
                      .modifier = modifier,
                      .name = std::move(name),
                      .prefix = encode_(prefix),
                      .suffix = encode_(suffix)});
}

// Gives 0 for empty text, which isn't valid in a name, so callers needn't treat that case apart.
char32_t firstCodePoint(std::string_view utf8) {
    const std::u32string codePoints = toCodePoints(utf8);
    return codePoints.empty() ? 0 : codePoints.front();
}

// Tells numbered groups from named ones: a name that starts with a digit can only come from the
// counter in addPart.
bool startsWithAsciiDigit(std::string_view text) {
    return !text.empty() && text.front() >= '0' && text.front() <= '9';
}

}  // namespace

// The tokenizer uses this to find where a name ends, and generatePatternString to see whether text
// after a name would be read as part of it. Digits are valid except as the first character.
bool isValidNameCodePoint(char32_t codePoint, bool first) {
    // JavaScript identifiers: ID_Start and ID_Continue, plus "$" and "_", plus the
    // two joiners after the first character.
    if (codePoint == U'$' || codePoint == U'_') {
        return true;
    }
    if (first) {
        return u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_ID_START) != 0;
    }
    return codePoint == 0x200C || codePoint == 0x200D ||
           u_hasBinaryProperty(static_cast<UChar32>(codePoint), UCHAR_ID_CONTINUE) != 0;
}

std::vector<Token> tokenize(std::u32string_view input, TokenizePolicy policy) {
    return Tokenizer(input, policy).run();
}

// Strict tokenizing means that the parser never meets an InvalidChar token.
std::vector<Part> parsePatternString(std::u32string_view input, const Options& options,
                                     const EncodingCallback& encode) {
    return PatternParser(tokenize(input, TokenizePolicy::Strict), options, encode).run();
}

// Every part that isn't fixed text adds one name and exactly one capturing group, so names[i]
// belongs to capturing group i + 1. Tokenizer::regexp keeps this true by refusing capturing groups
// inside a group's own expression. For paths, "/:id" gives "^(?:\/([^\/]+?))$" with the name "id".
std::pair<std::string, std::vector<std::string>> generateRegularExpression(
    const std::vector<Part>& parts, const Options& options) {
    std::string result = "^";
    std::vector<std::string> names;
    for (const Part& part : parts) {
        if (part.type == PartType::FixedText) {
            if (part.modifier == Modifier::None) {
                result += escapeRegexpString(part.value);
            } else {
                append(result, {"(?:", escapeRegexpString(part.value), ")"});
                result += modifierText(part.modifier);
            }
            continue;
        }
        names.push_back(part.name);
        std::string regexpValue = part.value;
        if (part.type == PartType::SegmentWildcard) {
            regexpValue = segmentWildcardRegexp(options);
        } else if (part.type == PartType::FullWildcard) {
            regexpValue = kFullWildcardRegexp;
        }
        const bool repeats =
            part.modifier == Modifier::ZeroOrMore || part.modifier == Modifier::OneOrMore;
        if (part.prefix.empty() && part.suffix.empty()) {
            if (!repeats) {
                append(result, {"(", regexpValue, ")"});
                result += modifierText(part.modifier);
            } else {
                // The repetition sits inside the capturing group; with the modifier outside, the
                // group would hold just the last repetition.
                append(result, {"((?:", regexpValue, ")"});
                result += modifierText(part.modifier);
                result += ")";
            }
            continue;
        }
        const std::string prefix = escapeRegexpString(part.prefix);
        const std::string suffix = escapeRegexpString(part.suffix);
        // The modifier follows the outer group, so an optional part drops its prefix and suffix
        // together with its value.
        if (!repeats) {
            append(result, {"(?:", prefix, "(", regexpValue, ")", suffix, ")"});
            result += modifierText(part.modifier);
            continue;
        }
        // The prefix goes before each repetition but the first, the suffix after
        // each but the last.
        append(result, {"(?:", prefix, "((?:", regexpValue, ")(?:", suffix, prefix,
                        "(?:", regexpValue, "))*)", suffix, ")"});
        // The expression above needs at least one repetition, so the "?" supplies the case of
        // none. For "/:p*" the input "/a/b" captures "a/b", without the leading slash, and empty
        // input matches too.
        if (part.modifier == Modifier::ZeroOrMore) {
            result += "?";
        }
    }
    result += "$";
    return {result, names};
}

// Escapes the characters with a meaning in pattern syntax, so that the tokenizer reads them as
// plain text again.
std::string escapePatternString(std::string_view input) {
    std::string result;
    for (const char c : input) {
        if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) {
            result += '\\';
        }
        result += c;
    }
    return result;
}

// Writes each part in its shortest form and adds braces or escapes where the parser would
// otherwise read the result as different parts. Whether they are needed depends on the neighbours,
// hence the pointers to the previous and next part.
std::string generatePatternString(const std::vector<Part>& parts, const Options& options) {
    std::string result;
    for (std::size_t index = 0; index < parts.size(); ++index) {
        const Part& part = parts[index];
        const Part* previous = index > 0 ? &parts[index - 1] : nullptr;
        const Part* next = index + 1 < parts.size() ? &parts[index + 1] : nullptr;
        if (part.type == PartType::FixedText) {
            if (part.modifier == Modifier::None) {
                result += escapePatternString(part.value);
            } else {
                // The braces are needed: the parser throws on "ab?", and it reads "ab*" as fixed
                // text followed by a wildcard.
                append(result, {"{", escapePatternString(part.value), "}"});
                result += modifierText(part.modifier);
            }
            continue;
        }
        const bool customName = !startsWithAsciiDigit(part.name);
        // A suffix, or a prefix other than the default one, can be written only inside braces.
        bool needsGrouping =
            !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
        // Applies to parts written as a bare ":name", where nothing marks the end of the name.
        if (!needsGrouping && customName && part.type == PartType::SegmentWildcard &&
            part.modifier == Modifier::None && next != nullptr && next->prefix.empty() &&
            next->suffix.empty()) {
            // A following name character would otherwise read as part of the name.
            if (next->type == PartType::FixedText) {
                // The name "id" followed by the text "x" is written "{:id}x", because ":idx" would
                // be one longer name.
                needsGrouping = !next->value.empty() &&
                                isValidNameCodePoint(firstCodePoint(next->value), false);
            } else {
                // An unnamed group right after the name would be taken as its expression, and an
                // asterisk as its modifier: "{:id}(a)" has two groups, ":id(a)" one.
                needsGrouping = startsWithAsciiDigit(next->name);
            }
        }
        // Fixed text that ends in the prefix character would lose it to this group when parsed
        // again. "/{:id}?" keeps the slash mandatory; "/:id?" makes it optional.
        if (!needsGrouping && part.prefix.empty() && previous != nullptr &&
            previous->type == PartType::FixedText && !previous->value.empty() &&
            !options.prefix.empty() && previous->value.back() == options.prefix.front()) {
            needsGrouping = true;
        }
        if (needsGrouping) {
            result += "{";
        }
        result += escapePatternString(part.prefix);
        if (customName) {
            append(result, {":", part.name});
        }
        if (part.type == PartType::Regexp) {
            append(result, {"(", part.value, ")"});
        } else if (part.type == PartType::SegmentWildcard && !customName) {
            // A named segment wildcard needs no expression, since that is what the parser assumes
            // for a bare name. Without a name it has to be spelled out.
            append(result, {"(", segmentWildcardRegexp(options), ")"});
        } else if (part.type == PartType::FullWildcard) {
            // A bare "*" right after a group without a modifier would be read as that group's
            // modifier, so "(.*)" is written there. Fixed text, an earlier modifier, an opening
            // brace or a prefix in between rules out that reading.
            if (!customName &&
                (previous == nullptr || previous->type == PartType::FixedText ||
                 previous->modifier != Modifier::None || needsGrouping || !part.prefix.empty())) {
                result += "*";
            } else {
                append(result, {"(", kFullWildcardRegexp, ")"});
            }
        }
        // Ends the name before a suffix that could continue it: the name "id" with the suffix
        // "bar" becomes "{:id\bar}".
        if (part.type == PartType::SegmentWildcard && customName && !part.suffix.empty() &&
            isValidNameCodePoint(firstCodePoint(part.suffix), false)) {
            result += "\\";
        }
        result += escapePatternString(part.suffix);
        if (needsGrouping) {
            result += "}";
        }
        result += modifierText(part.modifier);
    }
    return result;
}

// Decodes UTF-8 after repairing it. The repair comes first because the loop trusts the lead byte
// for the length and reads the following bytes unchecked.
std::u32string toCodePoints(std::string_view utf8) {
    const std::string wellFormed = toWellFormedUtf8(utf8);
    std::u32string result;
    result.reserve(wellFormed.size());
    for (std::size_t i = 0; i < wellFormed.size();) {
        const auto lead = static_cast<unsigned char>(wellFormed[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t codePoint = length == 1   ? lead
                             : length == 2 ? (lead & 0x1F)
                             : length == 3 ? (lead & 0x0F)
                                           : (lead & 0x07);
        for (std::size_t k = 1; k < length; ++k) {
            // Each further byte adds its low six bits. For C3 A9 the lead leaves 3, and 3 * 64 +
            // 0x29 = 0xE9.
            codePoint = (codePoint << 6) | (static_cast<unsigned char>(wellFormed[i + k]) & 0x3F);
        }
        result += codePoint;
        i += length;
    }
    return result;
}

std::string toUtf8(std::u32string_view codePoints) {
    std::string result;
    result.reserve(codePoints.size());
    for (const char32_t c : codePoints) {
        appendUtf8(result, c);
    }
    return result;
}

}  // namespace halvardine::url::pattern
