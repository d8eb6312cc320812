#pragma once

#include <optional>
#include <string>

#include "url/url.hpp"
#include "url/url_pattern.hpp"

namespace halvardine::policy {

// The page addresses a remote grant entry applies to, written as a URL pattern
// string such as "https://*.example.org/embed/*". The text is kept as written;
// a pattern that does not construct (bad syntax, a relative pattern, a broken
// regular expression) is unreadable. Neither it nor a pattern whose match is given
// up says whether a page matches; what that means for a grant is the gate's decision.
class PageAddressPattern {
  public:
    explicit PageAddressPattern(std::string text, url::UrlPatternOptions options = {});

    const std::string& text() const { return text_; }
    // Nothing when the pattern cannot say: it cannot be read, or its match was
    // given up.
    std::optional<bool> matches(const url::Url& url) const;

  private:
    std::string text_;
    std::optional<url::UrlPattern> pattern_;
};

}  // namespace halvardine::policy
