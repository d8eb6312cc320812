#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "url/url.hpp"

namespace halvardine::policy {

// A call from one of the application's own pages.
struct LocalOrigin {
    friend bool operator==(const LocalOrigin&, const LocalOrigin&) = default;
};
// A call from any other page, with that page's address.
struct RemoteOrigin {
    url::Url pageUrl;
    friend bool operator==(const RemoteOrigin&, const RemoteOrigin&) = default;
};
using CallOrigin = std::variant<LocalOrigin, RemoteOrigin>;

// Custom URL schemes that the application or a command group registered; pages
// served from them count as local. The shell's own schemes are not listed here.
class CustomSchemeTable {
  public:
    void add(std::string scheme);
    bool contains(std::string_view scheme) const;

  private:
    mutable std::mutex mutex_;
    std::set<std::string, std::less<>> schemes_;
};

// Decides whether a page is one of the application's own. It is when it is served
// from the shell's asset address (scheme "shell", host "localhost"), when it has
// the frontend's scheme, host and port (default ports count as none; the path does
// not matter), or when its scheme is a registered custom scheme. Without a
// frontend, the asset address stands in for it. A frontend address with an opaque
// path, such as "about:blank", cannot serve as a base and matches no page.
CallOrigin classifyOrigin(const url::Url& page, const std::optional<url::Url>& frontend,
                          const CustomSchemeTable& schemes);

}  // namespace halvardine::policy
