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
// matcher would. Every other pattern matches nothing, so that a grant can never
// reach further than its author wrote by accident of an unfinished matcher.
class UrlPattern {
  public:
    explicit UrlPattern(std::string text);

    const std::string& text() const { return text_; }
    bool matches(const app::Url& url) const;

  private:
    std::string text_;
    // Set only when the text is a plain address in canonical form.
    std::optional<app::Url> address_;
};

}  // namespace halvardine::policy
