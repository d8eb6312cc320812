/*
 * Sorts a calling page into local or remote by comparing parsed address parts, never the raw text.
 * The custom scheme table is shared state behind its own mutex, so schemes can be added while
 * other threads classify pages.
 */
#include "policy/call_origin.hpp"

namespace halvardine::policy {
namespace {

constexpr std::string_view kAssetScheme = "shell";
constexpr std::string_view kAssetHost = "localhost";

bool isAssetAddress(const url::Url& page) {
    return page.scheme() == kAssetScheme && page.host() == kAssetHost;
}

bool sharesFrontendOrigin(const url::Url& page, const std::optional<url::Url>& frontend) {
    if (!frontend) {
        return page.scheme() == kAssetScheme && page.host() == kAssetHost && !page.port();
    }
    return frontend->hasHierarchicalPath() && page.scheme() == frontend->scheme() &&
           page.host() == frontend->host() && page.port() == frontend->port();
}

}  // namespace

void CustomSchemeTable::add(std::string scheme) {
    const std::lock_guard lock(mutex_);
    schemes_.insert(std::move(scheme));
}

bool CustomSchemeTable::contains(std::string_view scheme) const {
    const std::lock_guard lock(mutex_);
    return schemes_.find(scheme) != schemes_.end();
}

CallOrigin classifyOrigin(const url::Url& page, const std::optional<url::Url>& frontend,
                          const CustomSchemeTable& schemes) {
    // The scheme table's lock is the only one taken here, and only when the two
    // cheap tests fail.
    if (isAssetAddress(page) || sharesFrontendOrigin(page, frontend) ||
        schemes.contains(page.scheme())) {
        return LocalOrigin{};
    }
    return RemoteOrigin{page};
}

}  // namespace halvardine::policy
