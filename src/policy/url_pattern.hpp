#pragma once

#include <optional>
#include <string>

#include "app/url.hpp"

namespace halvardine::policy {

// The page addresses a remote grant entry applies to, written in URL Pattern
// syntax. Full pattern matching (wildcards, named groups, regular expressions) is
// not built yet. Until it is, only the plainest form is understood: a canonical
// absolute address with a path and without credentials, query, fragment or any
// pattern syntax, such as "https://app.example.com/desktop". It matches pages with
// that scheme, host, port and path, whatever their query and fragment, as the full
// matcher would. Every other pattern cannot be evaluated and matches nothing, so that
// a grant can never reach further than its author wrote by accident of an unfinished
// matcher. That reading is safe for grants only: the grant tables apply a deny entry
// whose pattern cannot be evaluated to every remote page (canEvaluate).
class UrlPattern {
  public:
    explicit UrlPattern(std::string text);

    const std::string& text() const { return text_; }
    bool matches(const app::Url& url) const;
    // False when the matcher cannot tell which pages the pattern means.
    bool canEvaluate() const { return address_.has_value(); }

  private:
    std::string text_;
    // Set only when the text is a plain address in canonical form.
    std::optional<app::Url> address_;
};

}  // namespace halvardine::policy
