#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace halvardine::url {

// A regular expression written in ECMAScript syntax (with the "v" flag's class
// set operations), run by ICU's regular-expression engine. The source is
// translated where the two dialects differ in ways URL patterns meet: "\d" and
// "\w" are ASCII classes, "[^]" matches any character, "[]" none, "$" only the
// end of the input, and a single character after "--" or "&&" in a class is an
// operand of its own.
//
// A match is given up, with RegexMatchAbandoned, once it has done more work than any
// URL component needs: some patterns backtrack for a time that grows exponentially
// with the input ("(a+)+b" against "aaa…c"), and would otherwise never end.
class RegexMatchAbandoned : public std::runtime_error {
  public:
    RegexMatchAbandoned() : std::runtime_error("the regular expression takes too long to match") {}
};

class EcmaScriptRegex {
  public:
    static std::optional<EcmaScriptRegex> compile(std::string_view source, bool ignoreCase);

    // The capturing groups (from the first) of a match of the whole input, or
    // nothing. A group that took no part in the match is nothing as well. Both
    // throw RegexMatchAbandoned for a match that was given up.
    using Groups = std::vector<std::optional<std::string>>;
    std::optional<Groups> matchWhole(std::string_view input) const;
    bool matches(std::string_view input) const;

    // ICU's compiled pattern, named only where ICU's headers are seen.
    struct Compiled;

  private:
    explicit EcmaScriptRegex(std::shared_ptr<const Compiled> compiled)
        : compiled_(std::move(compiled)) {}

    // ICU patterns are immutable and safe to share between threads; each match
    // makes its own matcher.
    std::shared_ptr<const Compiled> compiled_;
};

// The source in ICU's regular-expression syntax, or nothing when it uses
// ECMAScript syntax that has no ICU counterpart here.
std::optional<std::string> toIcuRegexSyntax(std::string_view source);

}  // namespace halvardine::url
