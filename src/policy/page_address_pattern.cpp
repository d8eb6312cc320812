/*
 * Builds a URL pattern once, at construction, and then tests page addresses against it, giving an
 * empty result when there is no answer.
 */
#include "policy/page_address_pattern.hpp"

namespace halvardine::policy {
namespace {

std::optional<url::UrlPattern> construct(const std::string& text, url::UrlPatternOptions options) {
    auto created = url::UrlPattern::create(text, std::nullopt, options);
    if (auto* pattern = std::get_if<url::UrlPattern>(&created)) {
        return std::move(*pattern);
    }
    return std::nullopt;
}

}  // namespace

// text_ must stay declared before pattern_: construct() reads the member, since the parameter has
// been moved from by then.
PageAddressPattern::PageAddressPattern(std::string text, url::UrlPatternOptions options)
    : text_(std::move(text)), pattern_(construct(text_, options)) {}

std::optional<bool> PageAddressPattern::matches(const url::Url& url) const {
    if (!pattern_) {
        return std::nullopt;
    }
    const auto outcome = pattern_->exec(url);
    if (const auto* result = std::get_if<std::optional<url::UrlPatternResult>>(&outcome)) {
        // An empty inner optional is a completed match that failed, hence false.
        return result->has_value();
    }
    return std::nullopt;  // the match was given up
}

}  // namespace halvardine::policy
