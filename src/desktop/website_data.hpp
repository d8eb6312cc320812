#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "desktop/backend_events.hpp"
#include "url/url.hpp"

namespace halvardine::desktop {

// The most cookie bytes the shell expects a server to accept in one request. Web servers
// turn away a request whose header is larger than they take: 8 KiB for one header line is
// a common default, some allow 16 KiB for the whole header, and a proxy in front of the app
// may be stricter still. Cookies are sent with every request to their site, so once they
// pass what the server takes, every request is turned away (with 400, 413, 431 or 494, or
// by closing the connection) and nothing the app's page does can bring it back. Below this
// bound, a refusal has another cause.
inline constexpr std::size_t kServerHeaderLimitBytes = std::size_t{8} * 1024;

// The length of the Cookie header's value that carries these cookies: each as
// "name=value", separated by "; ".
std::size_t cookieHeaderBytes(std::span<const StoredCookie> cookies);

// Whether website data kept under this name is the frontend's site's. The backend names a
// site's data by the site's registrable domain ("example.com" for app.example.com), or by
// the host itself where there is none (an address, "localhost"): the name is the
// frontend's host, or a domain the host lies in. An address lies in nothing, and a name
// without a dot is a domain only when it is the host itself: no site's data is kept under
// a top-level domain.
bool belongsToSite(std::string_view dataName, const url::Url& frontend);

}  // namespace halvardine::desktop
