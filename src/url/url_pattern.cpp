/*
 * Compiles a URL pattern into eight regular expressions, one for each URL component, and matches
 * URLs against them. A pattern given as text is split by ConstructorStringParser, one given as
 * components is taken as it is; processInit then adds what a base URL supplies and
 * compileComponent builds each expression. Matching brings its input to the same eight strings,
 * through the URL parser or processInit, and tries each expression on its own string. Arrays are
 * indexed by Field, so fieldsOf, valuesOf and the result of compileAll must keep that enum's
 * order. Inside, failures travel as exceptions, which the public methods turn into return values.
 */
#include "url/url_pattern.hpp"

#include <algorithm>
#include <functional>

#include "url/ascii.hpp"
#include "url/pattern_string.hpp"

namespace halvardine::url {
namespace {

using pattern::PatternError;

// Unscoped, so that its values index arrays directly. The parser's State has enumerators of the
// same names, but they are scoped and numbered differently; fieldOf translates between the two.
enum Field : std::size_t { Protocol, Username, Password, Hostname, Port, Pathname, Search, Hash };
constexpr std::size_t kFieldCount = 8;
using Fields = std::array<std::optional<std::string>, kFieldCount>;

// The base URL is not among the fields; callers hand it to processInit separately.
Fields fieldsOf(const UrlPatternInit& init) {
    return {init.protocol, init.username, init.password, init.hostname,
            init.port,     init.pathname, init.search,   init.hash};
}

// A field given as an empty string counts as present, so an init can use one to block inheritance
// from the base.
bool containsAny(const Fields& fields, std::initializer_list<Field> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](Field name) { return fields[name].has_value(); });
}

// Canonicalisers of the pieces of fixed text in each component, run through
// the URL parser so that a pattern compares with what the parser makes of a URL.

std::string canonicalizeProtocol(std::string_view value) {
    if (value.empty()) {
        return std::string();
    }
    // The made-up host completes the URL, so special schemes, which need a host, parse as well.
    // The scheme comes back in the parser's form: "HTTP" gives "http".
    const auto url = Url::parse(std::string(value) + "://dummy.invalid/");
    if (!url) {
        throw PatternError("invalid protocol");
    }
    return url->scheme();
}

std::string canonicalizeUserinfo(std::string_view value) {
    return UrlComponents::userinfo(value);
}

std::string canonicalizeHostname(std::string_view value) {
    // The empty string has to be let through here, since an https URL with an empty host does not
    // parse.
    if (value.empty()) {
        return std::string();
    }
    auto host = UrlComponents::hostname(value);
    if (!host) {
        throw PatternError("invalid hostname");
    }
    return std::move(*host);
}

// A piece of an IPv6 pattern may be a fragment such as "[2001:", which is no host on its own, so
// only the characters are checked and lower-cased. Zeros are not shortened, and a dot, as in an
// embedded IPv4 address, is refused.
std::string canonicalizeIpv6Hostname(std::string_view value) {
    std::string result;
    for (const char c : value) {
        if (!hexDigitValue(c) && c != '[' && c != ']' && c != ':') {
            throw PatternError("invalid IPv6 hostname");
        }
        result += toLowerAscii(c);
    }
    return result;
}

// The protocol decides which port is the default and so becomes empty: "443" under "https" gives
// "".
std::string canonicalizePort(std::string_view value, std::optional<std::string_view> protocol) {
    if (value.empty()) {
        return std::string();
    }
    auto port = UrlComponents::port(value, protocol);
    if (!port) {
        throw PatternError("invalid port");
    }
    return std::move(*port);
}

std::string canonicalizePathname(std::string_view value) {
    return value.empty() ? std::string() : UrlComponents::pathname(value);
}

std::string canonicalizeOpaquePathname(std::string_view value) {
    return value.empty() ? std::string() : UrlComponents::opaquePathname(value);
}

std::string canonicalizeSearch(std::string_view value) {
    return value.empty() ? std::string() : UrlComponents::search(value);
}

std::string canonicalizeHash(std::string_view value) {
    return value.empty() ? std::string() : UrlComponents::hash(value);
}

const pattern::Options kDefaultOptions{};
// Under the URL Pattern rules a plain named group stops at the delimiter, so ":sub" covers one
// label of a host and ":id" one segment of a path. The prefix character before a group belongs to
// the group, so "/:id?" makes the slash optional together with the name.
const pattern::Options kHostnameOptions{.delimiter = ".", .prefix = ""};
const pattern::Options kPathnameOptions{.delimiter = "/", .prefix = "/"};

// Carries one component from pattern text to its compiled form. encode is applied to the pieces of
// fixed text, so they are compared in the form the URL parser would give them; the names returned
// with the expression stand in the order of its groups. Throws PatternError when the text cannot
// be compiled.
UrlPattern::Component compileComponent(std::string_view input,
                                       const pattern::EncodingCallback& encode,
                                       const pattern::Options& options) {
    const auto parts = pattern::parsePatternString(pattern::toCodePoints(input), options, encode);
    auto [regexSource, names] = pattern::generateRegularExpression(parts, options);
    // Expressions written by hand in parentheses become part of the source, so text that parsed as
    // a pattern can still fail here.
    auto regex = EcmaScriptRegex::compile(regexSource, options.ignoreCase);
    if (!regex) {
        throw PatternError("invalid regular expression");
    }
    const bool hasRegExpGroups = std::any_of(
        parts.begin(), parts.end(),
        [](const pattern::Part& part) { return part.type == pattern::PartType::Regexp; });
    // One entry for each part that makes a group, in group order, because match looks entries up
    // by group number.
    std::vector<bool> emptyIsUnmatched;
    for (const pattern::Part& part : parts) {
        // Fixed text captures nothing; an entry for it would shift all the later ones against
        // groupNames.
        if (part.type != pattern::PartType::FixedText) {
            // With a prefix or suffix an empty match still shows that the group took part, so only
            // a bare optional group is marked.
            emptyIsUnmatched.push_back(part.modifier == pattern::Modifier::Optional &&
                                       part.prefix.empty() && part.suffix.empty());
        }
    }
    return {.patternString = pattern::generatePatternString(parts, options),
            .regularExpression = std::move(*regex),
            .groupNames = std::move(names),
            .emptyIsUnmatched = std::move(emptyIsUnmatched),
            .hasRegExpGroups = hasRegExpGroups};
}

// True if the protocol pattern can match at least one special scheme, so "http{s}?" and "*" both
// count. RegexMatchAbandoned can leave from here and is dealt with in create.
bool matchesSpecialScheme(const UrlPattern::Component& protocol) {
    for (const std::string_view scheme : {"ftp", "file", "http", "https", "ws", "wss"}) {
        if (protocol.regularExpression.matches(scheme)) {
            return true;
        }
    }
    return false;
}

// Whether a pattern or an input is being processed: pattern text is kept as
// written (canonicalised later, piece by piece), input is canonicalised whole.
enum class InitType { Pattern, Url };

// Text from a base URL is literal, but a pattern is parsed again later, so characters such as "*"
// or ":" must be escaped to keep standing for themselves.
std::string processBaseUrlString(std::string_view input, InitType type) {
    return type == InitType::Pattern ? pattern::escapePatternString(input) : std::string(input);
}

bool isAbsolutePathname(std::string_view input, InitType type) {
    if (input.empty()) {
        return false;
    }
    if (input[0] == '/') {
        return true;
    }
    if (type == InitType::Url || input.size() < 2) {
        return false;
    }
    // In a pattern the first slash may be escaped, as in "\/a", or stand in a group, as in
    // "{/a}?"; both still count as absolute.
    return (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// Removes at most one character. The view returned points into the caller's string, so it must be
// copied before that string goes away.
std::string_view withoutSuffix(std::string_view value, char c) {
    return !value.empty() && value.back() == c ? value.substr(0, value.size() - 1) : value;
}

std::string_view withoutPrefix(std::string_view value, char c) {
    return !value.empty() && value.front() == c ? value.substr(1) : value;
}

// Puts inherited values into result first, then lays the init's own fields over them. result
// brings the starting values: absent fields for a pattern, which compileAll later widens to "*",
// and empty strings for a URL. Throws PatternError for a base that does not parse and, for a URL,
// for a component that its canonicaliser refuses.
Fields processInit(const Fields& init, const std::optional<std::string>& baseUrlText, InitType type,
                   Fields result) {
    const bool isPattern = type == InitType::Pattern;
    std::optional<Url> baseUrl;
    if (baseUrlText) {
        baseUrl = Url::parse(*baseUrlText);
        if (!baseUrl) {
            throw PatternError("invalid base URL");
        }
        // A component is inherited only when the init gives none at least as
        // specific; username and password never go into a pattern.
        if (!init[Protocol]) {
            result[Protocol] = processBaseUrlString(baseUrl->scheme(), type);
        }
        if (!isPattern && !containsAny(init, {Protocol, Hostname, Port, Username})) {
            result[Username] = processBaseUrlString(baseUrl->username(), type);
        }
        if (!isPattern && !containsAny(init, {Protocol, Hostname, Port, Username, Password})) {
            result[Password] = processBaseUrlString(baseUrl->password(), type);
        }
        // From here on each test names the field itself and those before it in a URL. An init with
        // only a pathname therefore inherits protocol, hostname and port, but not the base's query
        // or fragment.
        if (!containsAny(init, {Protocol, Hostname})) {
            result[Hostname] = processBaseUrlString(baseUrl->host(), type);
        }
        if (!containsAny(init, {Protocol, Hostname, Port})) {
            // The base reports its default port as none. That has to become an empty string here,
            // because an absent field would turn into "*" and match any port.
            result[Port] = baseUrl->port() ? std::to_string(*baseUrl->port()) : std::string();
        }
        if (!containsAny(init, {Protocol, Hostname, Port, Pathname})) {
            result[Pathname] = processBaseUrlString(baseUrl->path(), type);
        }
        if (!containsAny(init, {Protocol, Hostname, Port, Pathname, Search})) {
            result[Search] = processBaseUrlString(baseUrl->query().value_or(""), type);
        }
        if (!containsAny(init, {Protocol, Hostname, Port, Pathname, Search, Hash})) {
            result[Hash] = processBaseUrlString(baseUrl->fragment().value_or(""), type);
        }
    }
    if (init[Protocol]) {
        // The colon may be written or left out: "https:" and "https" mean the same.
        const std::string_view stripped = withoutSuffix(*init[Protocol], ':');
        result[Protocol] = isPattern ? std::string(stripped) : canonicalizeProtocol(stripped);
    }
    if (init[Username]) {
        result[Username] = isPattern ? *init[Username] : canonicalizeUserinfo(*init[Username]);
    }
    if (init[Password]) {
        result[Password] = isPattern ? *init[Password] : canonicalizeUserinfo(*init[Password]);
    }
    if (init[Hostname]) {
        result[Hostname] = isPattern ? *init[Hostname] : canonicalizeHostname(*init[Hostname]);
    }
    // Read only once the protocol is final, whether inherited or given, because the port and
    // pathname below depend on it. Those two must stay after this line.
    const std::string protocol = result[Protocol].value_or("");
    if (init[Port]) {
        result[Port] = isPattern ? *init[Port] : canonicalizePort(*init[Port], protocol);
    }
    if (init[Pathname]) {
        std::string pathname = *init[Pathname];
        // An opaque base path has no directories, so a pathname is joined only to a hierarchical
        // one.
        if (baseUrl && baseUrl->hasHierarchicalPath() && !isAbsolutePathname(pathname, type)) {
            // A relative path continues the base's directory.
            const std::string basePath = processBaseUrlString(baseUrl->path(), type);
            const std::size_t slash = basePath.rfind('/');
            if (slash != std::string::npos) {
                // Keeps the base up to and including its last slash: "/a/b" and "c" give "/a/c".
                pathname = basePath.substr(0, slash + 1) + pathname;
            }
        }
        if (isPattern) {
            result[Pathname] = std::move(pathname);
        } else if (protocol.empty() || isSpecialScheme(protocol)) {
            // With no protocol at all the path is treated as that of a special URL.
            result[Pathname] = canonicalizePathname(pathname);
        } else {
            result[Pathname] = canonicalizeOpaquePathname(pathname);
        }
    }
    if (init[Search]) {
        // The question mark is a separator and no part of the value, so "?a=b" and "a=b" come out
        // alike; the "#" of the hash below is handled in the same way.
        const std::string_view stripped = withoutPrefix(*init[Search], '?');
        result[Search] = isPattern ? std::string(stripped) : canonicalizeSearch(stripped);
    }
    if (init[Hash]) {
        const std::string_view stripped = withoutPrefix(*init[Hash], '#');
        result[Hash] = isPattern ? std::string(stripped) : canonicalizeHash(stripped);
    }
    return result;
}

// Splits a pattern written as one string into its components. It walks the
// lenient tokens of the pattern much as the URL parser walks characters, but
// leaves each component's text as written.
class ConstructorStringParser {
  public:
    // tokens_ is built from input_, so input_ must stay declared before it. Lenient tokenizing
    // marks characters it cannot use as InvalidChar instead of throwing, which lets a plain URL
    // separator such as a lone ":" through.
    explicit ConstructorStringParser(std::string_view input)
        : input_(pattern::toCodePoints(input)),
          tokens_(pattern::tokenize(input_, pattern::TokenizePolicy::Lenient)) {}

    Fields run();

  private:
    // Init and Authority hold no text of their own. They scan ahead for the character that tells
    // which component comes first, and then the parser rewinds to read it.
    enum class State {
        Init,
        Protocol,
        Authority,
        Username,
        Password,
        Hostname,
        Port,
        Pathname,
        Search,
        Hash,
        Done,
    };

    // Init, Authority and Done yield nothing, so changeState stores no text when it leaves them.
    static std::optional<Field> fieldOf(State state) {
        switch (state) {
            case State::Protocol:
                return Protocol;
            case State::Username:
                return Username;
            case State::Password:
                return Password;
            case State::Hostname:
                return Hostname;
            case State::Port:
                return Port;
            case State::Pathname:
                return Pathname;
            case State::Search:
                return Search;
            case State::Hash:
                return Hash;
            default:
                return std::nullopt;
        }
    }

    void changeState(State newState, std::size_t skip);
    // Goes back to the first token of the current component. The increment is cleared because run
    // adds it after each step and would otherwise pass over that token.
    void rewind() {
        tokenIndex_ = componentStart_;
        tokenIncrement_ = 0;
    }
    void rewindAndSetState(State state) {
        rewind();
        state_ = state;
    }
    // Looking past the end gives the last token, so callers can look two tokens ahead without
    // checking the size.
    const pattern::Token& safeToken(std::size_t index) const {
        return index < tokens_.size() ? tokens_[index] : tokens_.back();
    }
    // A character separates components only if the tokenizer gave it no pattern meaning. The colon
    // of ":id" is part of a name and does not count; the one in ":8080" does, since no name starts
    // with a digit.
    bool isNonSpecialPatternChar(std::size_t index, std::string_view value) const {
        const pattern::Token& token = safeToken(index);
        return token.value == value && (token.type == pattern::TokenType::Char ||
                                        token.type == pattern::TokenType::EscapedChar ||
                                        token.type == pattern::TokenType::InvalidChar);
    }
    bool isProtocolSuffix() const { return isNonSpecialPatternChar(tokenIndex_, ":"); }
    bool nextIsAuthoritySlashes() const {
        return isNonSpecialPatternChar(tokenIndex_ + 1, "/") &&
               isNonSpecialPatternChar(tokenIndex_ + 2, "/");
    }
    bool isIdentityTerminator() const { return isNonSpecialPatternChar(tokenIndex_, "@"); }
    bool isPasswordPrefix() const { return isNonSpecialPatternChar(tokenIndex_, ":"); }
    bool isPortPrefix() const { return isNonSpecialPatternChar(tokenIndex_, ":"); }
    bool isPathnameStart() const { return isNonSpecialPatternChar(tokenIndex_, "/"); }
    bool isSearchPrefix() const;
    bool isHashPrefix() const { return isNonSpecialPatternChar(tokenIndex_, "#"); }
    bool isGroupOpen() const { return tokens_[tokenIndex_].type == pattern::TokenType::Open; }
    bool isGroupClose() const { return tokens_[tokenIndex_].type == pattern::TokenType::Close; }
    bool isIpv6Open() const { return isNonSpecialPatternChar(tokenIndex_, "["); }
    bool isIpv6Close() const { return isNonSpecialPatternChar(tokenIndex_, "]"); }
    // The text from the start of the component up to, but not including, the current token. Token
    // indexes count code points, so the slice is taken from the UTF-32 input and converted
    // afterwards.
    std::string makeComponentString() const {
        const std::size_t start = safeToken(componentStart_).index;
        const std::size_t end = tokens_[tokenIndex_].index;
        return pattern::toUtf8(std::u32string_view(input_).substr(start, end - start));
    }
    // Compiles the protocol ahead of time, because the rest of the split depends on it: a special
    // scheme may drop the "//", and its skipped pathname is "/". A bad protocol pattern throws
    // from here.
    void computeProtocolMatchesSpecialScheme() {
        const auto protocol =
            compileComponent(makeComponentString(), canonicalizeProtocol, kDefaultOptions);
        protocolMatchesSpecialScheme_ = matchesSpecialScheme(protocol);
    }
    void step();

    std::u32string input_;
    std::vector<pattern::Token> tokens_;
    Fields result_;
    // Index of the token where the current component starts; changeState moves it and rewind
    // returns to it.
    std::size_t componentStart_ = 0;
    std::size_t tokenIndex_ = 0;
    // How far run moves on after the current token. It is reset to 1 each round and set to 0
    // whenever the position was chosen by hand.
    std::size_t tokenIncrement_ = 1;
    int groupDepth_ = 0;
    // Open square brackets in the hostname; while this is not 0 a colon belongs to an IPv6 address
    // and starts no port.
    int hostnameIpv6BracketDepth_ = 0;
    bool protocolMatchesSpecialScheme_ = false;
    State state_ = State::Init;
};

bool ConstructorStringParser::isSearchPrefix() const {
    if (isNonSpecialPatternChar(tokenIndex_, "?")) {
        return true;
    }
    // A "?" that the tokenizer took for a modifier gets this far, and the token before it decides
    // what it means.
    if (tokens_[tokenIndex_].value != "?") {
        return false;
    }
    if (tokenIndex_ == 0) {
        return true;
    }
    // After a group a "?" is the group's modifier, not the start of a query.
    switch (safeToken(tokenIndex_ - 1).type) {
        case pattern::TokenType::Name:
        case pattern::TokenType::Regexp:
        case pattern::TokenType::Close:
        case pattern::TokenType::Asterisk:
            return false;
        default:
            return true;
    }
}

// Ends the current component and starts newState at skip tokens further on, so that separators
// such as "://" land in neither component. Components passed over on the way get a fixed value
// instead of staying absent.
void ConstructorStringParser::changeState(State newState, std::size_t skip) {
    // Has to run before the position and state change below, since the text is cut with the old
    // ones.
    if (const auto field = fieldOf(state_)) {
        result_[*field] = makeComponentString();
    }
    // Leaving Init fills nothing, so the components before the first one written stay absent and
    // can come from the base. Going to Done fills nothing either, so the ones after the last stay
    // absent and later become "*".
    if (state_ != State::Init && newState != State::Done) {
        const bool fromAuthorityOrBefore = state_ == State::Protocol ||
                                           state_ == State::Authority ||
                                           state_ == State::Username || state_ == State::Password;
        const bool fromPortOrBefore =
            fromAuthorityOrBefore || state_ == State::Hostname || state_ == State::Port;
        const bool toSearchOrHash = newState == State::Search || newState == State::Hash;
        // Components skipped over between two given ones match only emptiness.
        if (fromAuthorityOrBefore &&
            (newState == State::Port || newState == State::Pathname || toSearchOrHash) &&
            !result_[Hostname]) {
            result_[Hostname] = "";
        }
        if (fromPortOrBefore && toSearchOrHash && !result_[Pathname]) {
            result_[Pathname] = protocolMatchesSpecialScheme_ ? "/" : "";
        }
        if ((fromPortOrBefore || state_ == State::Pathname) && newState == State::Hash &&
            !result_[Search]) {
            result_[Search] = "";
        }
    }
    state_ = newState;
    tokenIndex_ += skip;
    componentStart_ = tokenIndex_;
    // The new state has to see its own first token, so run must not step past it.
    tokenIncrement_ = 0;
}

// Hands each token outside a group to step until the End token is reached, then closes the last
// component. Reaching the end in Init or Authority only settles where the text starts; the tokens
// are then gone through again in the new state.
Fields ConstructorStringParser::run() {
    while (tokenIndex_ < tokens_.size()) {
        tokenIncrement_ = 1;
        if (tokens_[tokenIndex_].type == pattern::TokenType::End) {
            if (state_ == State::Init) {
                // No protocol: the pattern is relative, and starts with whichever
                // component its first character introduces.
                rewind();
                if (isHashPrefix()) {
                    changeState(State::Hash, 1);
                } else if (isSearchPrefix()) {
                    changeState(State::Search, 1);
                } else {
                    changeState(State::Pathname, 0);
                }
                // The increment is 0 after the change of state, so the loop resumes exactly where
                // changeState put the index.
                tokenIndex_ += tokenIncrement_;
                continue;
            }
            if (state_ == State::Authority) {
                // No "@": there is no username or password.
                rewindAndSetState(State::Hostname);
                tokenIndex_ += tokenIncrement_;
                continue;
            }
            // Stores the text of the component that was still open at the end.
            changeState(State::Done, 0);
            break;
        }
        if (isGroupOpen()) {
            // A component boundary never lies inside a "{…}" group.
            ++groupDepth_;
            tokenIndex_ += tokenIncrement_;
            continue;
        }
        if (groupDepth_ > 0) {
            if (isGroupClose()) {
                // The closing brace itself goes on to step, where it counts as no separator.
                --groupDepth_;
            } else {
                tokenIndex_ += tokenIncrement_;
                continue;
            }
        }
        step();
        tokenIndex_ += tokenIncrement_;
    }
    if (result_[Hostname] && !result_[Port]) {
        // A host without a port means the default port, not any port.
        result_[Port] = "";
    }
    return result_;
}

// Checks whether the current token ends the current component. When it does not, nothing changes
// and run moves on by one token.
void ConstructorStringParser::step() {
    switch (state_) {
        case State::Init:
            if (isProtocolSuffix()) {
                // A colon shows that the text starts with a protocol. After the rewind the
                // Protocol state walks up to the same colon and cuts the text there.
                rewindAndSetState(State::Protocol);
            }
            break;
        case State::Protocol:
            if (isProtocolSuffix()) {
                // Must come before changeState, which moves the start of the component from which
                // the protocol's text is cut.
                computeProtocolMatchesSpecialScheme();
                State next = State::Pathname;
                std::size_t skip = 1;
                if (nextIsAuthoritySlashes()) {
                    next = State::Authority;
                    // Skips the colon and both slashes.
                    skip = 3;
                } else if (protocolMatchesSpecialScheme_) {
                    // A special scheme has an authority even without slashes, so
                    // "https:example.com" names a host, while "data:foo" goes straight to the
                    // pathname "foo".
                    next = State::Authority;
                }
                changeState(next, skip);
            }
            break;
        case State::Authority:
            if (isIdentityTerminator()) {
                // An "@" proves that there was user information, so the same text is read again
                // from its start, this time as a username.
                rewindAndSetState(State::Username);
            } else if (isPathnameStart() || isSearchPrefix() || isHashPrefix()) {
                rewindAndSetState(State::Hostname);
            }
            break;
        case State::Username:
            if (isPasswordPrefix()) {
                changeState(State::Password, 1);
            } else if (isIdentityTerminator()) {
                changeState(State::Hostname, 1);
            }
            break;
        case State::Password:
            if (isIdentityTerminator()) {
                changeState(State::Hostname, 1);
            }
            break;
        case State::Hostname:
            // Brackets are counted so that the colons in "[::1]" are not taken for the start of a
            // port.
            if (isIpv6Open()) {
                ++hostnameIpv6BracketDepth_;
            } else if (isIpv6Close()) {
                --hostnameIpv6BracketDepth_;
            } else if (isPortPrefix() && hostnameIpv6BracketDepth_ == 0) {
                changeState(State::Port, 1);
            } else if (isPathnameStart()) {
                // The slash is part of the pathname, so it is not skipped; "?" and "#" are
                // separators and are.
                changeState(State::Pathname, 0);
            } else if (isSearchPrefix()) {
                changeState(State::Search, 1);
            } else if (isHashPrefix()) {
                changeState(State::Hash, 1);
            }
            break;
        case State::Port:
            if (isPathnameStart()) {
                changeState(State::Pathname, 0);
            } else if (isSearchPrefix()) {
                changeState(State::Search, 1);
            } else if (isHashPrefix()) {
                changeState(State::Hash, 1);
            }
            break;
        case State::Pathname:
            if (isSearchPrefix()) {
                changeState(State::Search, 1);
            } else if (isHashPrefix()) {
                changeState(State::Hash, 1);
            }
            break;
        case State::Search:
            if (isHashPrefix()) {
                changeState(State::Hash, 1);
            }
            break;
        // Nothing ends a hash, so it runs to the end of the text.
        case State::Hash:
        case State::Done:
            break;
    }
}

bool hostnamePatternIsIpv6(std::string_view input) {
    if (input.size() < 2) {
        return false;
    }
    // The bracket may also be escaped or be the first character of a group.
    return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

// Brings both kinds of input to one set of fields, completes them from the base and compiles them
// in Field order. A base may come as an argument only beside a text pattern; with components it
// has to be their baseURL.
std::array<UrlPattern::Component, 8> compileAll(const UrlPatternInput& input,
                                                std::optional<std::string_view> baseUrl,
                                                UrlPatternOptions options) {
    Fields init;
    std::optional<std::string> initBase;
    if (const auto* text = std::get_if<std::string>(&input)) {
        init = ConstructorStringParser(*text).run();
        // Without a base there would be nothing to take the missing protocol from.
        if (!baseUrl && !init[Protocol]) {
            throw PatternError("a relative pattern needs a base URL");
        }
        if (baseUrl) {
            initBase = std::string(*baseUrl);
        }
    } else {
        if (baseUrl) {
            throw PatternError("a base URL goes inside the components");
        }
        const auto& components = std::get<UrlPatternInit>(input);
        init = fieldsOf(components);
        initBase = components.baseURL;
    }
    Fields processed = processInit(init, initBase, InitType::Pattern, Fields{});
    for (auto& field : processed) {
        if (!field) {
            // What was neither written nor inherited matches anything.
            field = "*";
        }
    }
    const std::string& protocolText = *processed[Protocol];
    // A URL reports its default port as none, so a pattern for "https" and "443" must ask for an
    // empty port to match. This looks at the literal text, so a protocol such as "http{s}?" is
    // left as it is.
    if (isSpecialScheme(protocolText) && defaultPort(protocolText) &&
        *processed[Port] == std::to_string(*defaultPort(protocolText))) {
        processed[Port] = "";
    }
    // The encoding callback takes a single argument, so the scheme is fixed here as none.
    const auto portCallback = [](std::string_view value) {
        return canonicalizePort(value, std::nullopt);
    };
    // ignoreCase is copied into the options for pathname, search and hash only; the other
    // components are compiled with the shared constants, whatever the caller asked for.
    pattern::Options compileOptions = kDefaultOptions;
    compileOptions.ignoreCase = options.ignoreCase;
    pattern::Options pathOptions = kPathnameOptions;
    pathOptions.ignoreCase = options.ignoreCase;

    UrlPattern::Component protocol =
        compileComponent(protocolText, canonicalizeProtocol, kDefaultOptions);
    // Has to be worked out before protocol is moved into the result below.
    const bool special = matchesSpecialScheme(protocol);
    return {
        std::move(protocol),
        compileComponent(*processed[Username], canonicalizeUserinfo, kDefaultOptions),
        compileComponent(*processed[Password], canonicalizeUserinfo, kDefaultOptions),
        compileComponent(*processed[Hostname],
                         hostnamePatternIsIpv6(*processed[Hostname]) ? canonicalizeIpv6Hostname
                                                                     : canonicalizeHostname,
                         kHostnameOptions),
        compileComponent(*processed[Port], portCallback, kDefaultOptions),
        special
            ? compileComponent(*processed[Pathname], canonicalizePathname, pathOptions)
            : compileComponent(*processed[Pathname], canonicalizeOpaquePathname, compileOptions),
        compileComponent(*processed[Search], canonicalizeSearch, compileOptions),
        compileComponent(*processed[Hash], canonicalizeHash, compileOptions),
    };
}

std::array<std::string, 8> valuesOf(const Url& url) {
    return {url.scheme(),
            url.username(),
            url.password(),
            url.host(),
            url.port() ? std::to_string(*url.port()) : std::string(),
            url.path(),
            url.query().value_or(""),
            url.fragment().value_or("")};
}

}  // namespace

std::variant<UrlPattern, UrlPatternError> UrlPattern::create(
    const UrlPatternInput& input, std::optional<std::string_view> baseUrl,
    UrlPatternOptions options) {
    // Exceptions end here: text that does not parse, a component that is refused and an expression
    // that does not compile all come back as a UrlPatternError.
    try {
        return UrlPattern(compileAll(input, baseUrl, options));
    } catch (const PatternError& error) {
        return UrlPatternError{error.what()};
    } catch (const RegexMatchAbandoned& error) {
        // The protocol's expression is tried on the special schemes while the
        // pattern is read; a pattern that cannot answer that cannot be built.
        return UrlPatternError{error.what()};
    }
}

bool UrlPattern::hasRegExpGroups() const {
    return std::any_of(components_.begin(), components_.end(),
                       [](const Component& component) { return component.hasRegExpGroups; });
}

// Has three outcomes: an error, an empty optional for no match, or a result. Input that does not
// parse as a URL is no match; an error is kept for wrong arguments and abandoned expressions.
UrlPattern::ExecOutcome UrlPattern::exec(const UrlPatternInput& input,
                                         std::optional<std::string_view> baseUrl) const {
    // The result reports the input as the caller passed it, followed by the base if one was given.
    std::vector<UrlPatternInput> inputs{input};
    if (const auto* components = std::get_if<UrlPatternInit>(&input)) {
        if (baseUrl) {
            return UrlPatternError{"a base URL goes inside the components"};
        }
        Fields values;
        try {
            // All fields start out empty, so a component that is neither given nor inherited is
            // tested as an empty string, not as a wildcard.
            values = processInit(fieldsOf(*components), components->baseURL, InitType::Url,
                                 Fields{"", "", "", "", "", "", "", ""});
        } catch (const PatternError&) {
            // Components that are no part of any URL match nothing.
            return std::optional<UrlPatternResult>();
        }
        std::array<std::string, 8> texts;
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            texts[i] = values[i].value_or("");
        }
        return match(std::move(texts), std::move(inputs));
    }
    std::optional<Url> base;
    if (baseUrl) {
        base = Url::parse(*baseUrl);
        if (!base) {
            return std::optional<UrlPatternResult>();
        }
        inputs.emplace_back(std::string(*baseUrl));
    }
    const auto url = Url::parse(std::get<std::string>(input), base ? &*base : nullptr);
    if (!url) {
        return std::optional<UrlPatternResult>();
    }
    return match(valuesOf(*url), std::move(inputs));
}

// The URL is already parsed, so neither a base nor a parse failure comes into play, and its href
// is reported as the input.
UrlPattern::ExecOutcome UrlPattern::exec(const Url& url) const {
    return match(valuesOf(url), {url.href()});
}

// Answers without collecting groups and stops at the first component that differs. An abandoned
// expression counts as no match here, whereas exec returns it as an error.
bool UrlPattern::test(const Url& url) const {
    const auto values = valuesOf(url);
    try {
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            if (!components_[i].regularExpression.matches(values[i])) {
                return false;
            }
        }
    } catch (const RegexMatchAbandoned&) {
        return false;
    }
    return true;
}

// Succeeds only if all eight components match, and the first that does not ends the work. values
// and the regular expressions are paired by index, so values must be in Field order.
UrlPattern::ExecOutcome UrlPattern::match(std::array<std::string, 8> values,
                                          std::vector<UrlPatternInput> inputs) const {
    std::array<UrlPatternComponentResult, 8> results;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        std::optional<EcmaScriptRegex::Groups> groups;
        try {
            groups = components_[i].regularExpression.matchWhole(values[i]);
        } catch (const RegexMatchAbandoned& error) {
            return UrlPatternError{error.what()};
        }
        if (!groups) {
            return std::optional<UrlPatternResult>();
        }
        // Moved out only now, after the expression has run on it.
        results[i].input = std::move(values[i]);
        const auto& names = components_[i].groupNames;
        for (std::size_t g = 0; g < names.size() && g < groups->size(); ++g) {
            std::optional<std::string> value = (*groups)[g];
            // In a search pattern "(.*)?" the group can match the empty string; it is then
            // reported as having no value, the same as if it had been skipped.
            if (value && value->empty() && components_[i].emptyIsUnmatched[g]) {
                value.reset();
            }
            // The name is entered even without a value, so the groups of a result show every name
            // that was paired with a capture.
            results[i].groups[names[g]] = std::move(value);
        }
    }
    return std::optional<UrlPatternResult>(UrlPatternResult{
        .inputs = std::move(inputs),
        .protocol = std::move(results[Protocol]),
        .username = std::move(results[Username]),
        .password = std::move(results[Password]),
        .hostname = std::move(results[Hostname]),
        .port = std::move(results[Port]),
        .pathname = std::move(results[Pathname]),
        .search = std::move(results[Search]),
        .hash = std::move(results[Hash]),
    });
}

}  // namespace halvardine::url
