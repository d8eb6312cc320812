#include "desktop/website_data.hpp"

#include <algorithm>

namespace halvardine::desktop {

std::size_t cookieHeaderBytes(std::span<const StoredCookie> cookies) {
    std::size_t bytes = 0;
    for (const StoredCookie& cookie : cookies) {
        if (bytes > 0) {
            bytes += 2;  // "; "
        }
        bytes += cookie.nameBytes + 1 + cookie.valueBytes;
    }
    return bytes;
}

namespace {

// Whether a serialized host is an address rather than a domain: IPv6 comes in brackets,
// and a host whose last label is a number is IPv4, as the URL Standard reads it.
bool isAddress(std::string_view host) {
    if (host.starts_with('[')) {
        return true;
    }
    const std::string_view last = host.substr(host.rfind('.') + 1);
    return !last.empty() &&
           std::all_of(last.begin(), last.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool belongsToSite(std::string_view dataName, const url::Url& frontend) {
    const std::string_view host = frontend.host();
    if (dataName.empty() || dataName == host) {
        return !dataName.empty();
    }
    if (isAddress(host) || dataName.find('.') == std::string_view::npos) {
        return false;
    }
    return host.size() > dataName.size() && host.ends_with(dataName) &&
           host[host.size() - dataName.size() - 1] == '.';
}

}  // namespace halvardine::desktop
