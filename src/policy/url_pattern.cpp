#include "policy/url_pattern.hpp"

#include <string_view>

namespace halvardine::policy {
namespace {

// Characters with a meaning in pattern syntax, plus those that introduce
// credentials, a query or a fragment. The colon is left out here because the
// scheme and the port need it; it is checked separately below.
constexpr std::string_view kUnsupported = "*?+(){}\\#@%";

std::optional<app::Url> plainAddress(const std::string& text) {
    if (text.find_first_of(kUnsupported) != std::string::npos) {
        return std::nullopt;
    }
    auto url = app::Url::parse(text);
    // Requiring the text to be its own canonical form rules out upper case, dot
    // segments and the other spellings that a pattern might canonicalise
    // differently from this URL type. A written default port is harmless: both
    // sides count it as no port. A colon in the path would
    // start a named group, and a missing path would be a wildcard.
    if (!url || url->href() != text || !url->hasHost() || url->path().empty() ||
        url->path().find(':') != std::string::npos) {
        return std::nullopt;
    }
    return url;
}

}  // namespace

UrlPattern::UrlPattern(std::string text) : text_(std::move(text)), address_(plainAddress(text_)) {}

bool UrlPattern::matches(const app::Url& url) const {
    return address_ && url.scheme() == address_->scheme() && url.host() == address_->host() &&
           url.port() == address_->port() && url.path() == address_->path();
}

}  // namespace halvardine::policy
