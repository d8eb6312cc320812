#include "policy/url_pattern.hpp"

namespace halvardine::policy {
namespace {

std::optional<app::UrlPattern> construct(const std::string& text, app::UrlPatternOptions options) {
    auto created = app::UrlPattern::create(text, std::nullopt, options);
    if (auto* pattern = std::get_if<app::UrlPattern>(&created)) {
        return std::move(*pattern);
    }
    return std::nullopt;
}

}  // namespace

UrlPattern::UrlPattern(std::string text, app::UrlPatternOptions options)
    : text_(std::move(text)), pattern_(construct(text_, options)) {}

bool UrlPattern::matches(const app::Url& url) const {
    return pattern_ && pattern_->test(url);
}

}  // namespace halvardine::policy
