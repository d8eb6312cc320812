/*
 * Wraps one app::UrlPattern, made from its text at construction, and answers whether a URL matches
 * with true, false or nothing.
 */
#include "policy/url_pattern.hpp"

namespace halvardine::policy {
namespace {

std::optional<app::UrlPattern> construct(const std::string& text, app::UrlPatternOptions options) {
    auto created = app::UrlPattern::create(text, std::nullopt, options);
    // Any other alternative means creation failed; its details are dropped and the object keeps
    // only the text.
    if (auto* pattern = std::get_if<app::UrlPattern>(&created)) {
        return std::move(*pattern);
    }
    return std::nullopt;
}

}  // namespace

UrlPattern::UrlPattern(std::string text, app::UrlPatternOptions options)
    : text_(std::move(text)), pattern_(construct(text_, options)) {}

std::optional<bool> UrlPattern::matches(const app::Url& url) const {
    // Without a pattern the answer is nothing rather than false, so callers can tell unreadable
    // from unmatched.
    if (!pattern_) {
        return std::nullopt;
    }
    const auto outcome = pattern_->exec(url);
    if (const auto* result = std::get_if<std::optional<app::UrlPatternResult>>(&outcome)) {
        return result->has_value();
    }
    return std::nullopt;  // the match was given up
}

}  // namespace halvardine::policy
