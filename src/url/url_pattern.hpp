#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "url/ecmascript_regex.hpp"
#include "url/url.hpp"

namespace halvardine::url {

// A pattern or an input given component by component. A component left out is
// a wildcard in a pattern and empty in an input.
struct UrlPatternInit {
    std::optional<std::string> protocol;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> hostname;
    std::optional<std::string> port;
    std::optional<std::string> pathname;
    std::optional<std::string> search;
    std::optional<std::string> hash;
    std::optional<std::string> baseURL;
};

// A pattern written as one URL-like string ("https://*.example.com/app/:id"), or
// as components.
using UrlPatternInput = std::variant<std::string, UrlPatternInit>;

struct UrlPatternOptions {
    bool ignoreCase = false;
};

struct UrlPatternError {
    std::string message;
};

struct UrlPatternComponentResult {
    std::string input;
    // Group name to the text it matched; nothing for a group that matched nothing.
    std::map<std::string, std::optional<std::string>> groups;
};

struct UrlPatternResult {
    // The input as given: a URL string and its base, or the components.
    std::vector<UrlPatternInput> inputs;
    UrlPatternComponentResult protocol;
    UrlPatternComponentResult username;
    UrlPatternComponentResult password;
    UrlPatternComponentResult hostname;
    UrlPatternComponentResult port;
    UrlPatternComponentResult pathname;
    UrlPatternComponentResult search;
    UrlPatternComponentResult hash;
};

// A URL pattern as the WHATWG URL Pattern standard defines it: each of the eight
// URL components is matched by its own compiled pattern.
class UrlPattern {
  public:
    static std::variant<UrlPattern, UrlPatternError> create(
        const UrlPatternInput& input, std::optional<std::string_view> baseUrl = std::nullopt,
        UrlPatternOptions options = {});

    // Nothing when the input does not match; an error for component input given
    // together with a base URL, and when a component's match was given up (see
    // RegexMatchAbandoned).
    using ExecOutcome = std::variant<std::optional<UrlPatternResult>, UrlPatternError>;
    ExecOutcome exec(const UrlPatternInput& input,
                     std::optional<std::string_view> baseUrl = std::nullopt) const;
    ExecOutcome exec(const Url& url) const;
    // Whether a parsed URL matches; false as well when a match was given up, which
    // only exec tells apart.
    bool test(const Url& url) const;

    // The canonical pattern strings, by component.
    const std::string& protocol() const { return components_[0].patternString; }
    const std::string& username() const { return components_[1].patternString; }
    const std::string& password() const { return components_[2].patternString; }
    const std::string& hostname() const { return components_[3].patternString; }
    const std::string& port() const { return components_[4].patternString; }
    const std::string& pathname() const { return components_[5].patternString; }
    const std::string& search() const { return components_[6].patternString; }
    const std::string& hash() const { return components_[7].patternString; }
    bool hasRegExpGroups() const;

    struct Component {
        std::string patternString;
        EcmaScriptRegex regularExpression;
        std::vector<std::string> groupNames;
        // Per group: an empty match means the group matched nothing. ECMAScript
        // does not count an empty pass through a group made optional with "?",
        // where ICU records an empty match; this restores the ECMAScript result.
        std::vector<bool> emptyIsUnmatched;
        bool hasRegExpGroups = false;
    };

  private:
    explicit UrlPattern(std::array<Component, 8> components) : components_(std::move(components)) {}
    ExecOutcome match(std::array<std::string, 8> values, std::vector<UrlPatternInput> inputs) const;

    // In URL order: protocol, username, password, hostname, port, pathname,
    // search, hash.
    std::array<Component, 8> components_;
};

}  // namespace halvardine::url
