#pragma once

#include <optional>
#include <string>

#include "app/url.hpp"
#include "app/url_pattern.hpp"

namespace halvardine::policy {

// The page addresses a remote grant entry applies to, written as a URL pattern
// string such as "https://*.example.org/embed/*". The text is kept as written;
// a pattern that does not construct (bad syntax, a relative pattern, a broken
// regular expression) is unreadable. Neither it nor a pattern whose match is given
// up says whether a page matches; what that means for a grant is the gate's decision.
class UrlPattern {
  public:
    explicit UrlPattern(std::string text, app::UrlPatternOptions options = {});

    const std::string& text() const { return text_; }
    // Nothing when the pattern cannot say: it cannot be read, or its match was
    // given up.
    std::optional<bool> matches(const app::Url& url) const;

  private:
    std::string text_;
    std::optional<app::UrlPattern> pattern_;
};

}  // namespace halvardine::policy
