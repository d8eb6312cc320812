#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace halvardine::url {

// The host parser of the WHATWG URL Standard, returning the host serialized: a
// domain (ASCII, after UTS #46 processing), dotted IPv4, bracketed IPv6, or for
// non-special URLs (isOpaque) an opaque host. Nothing when the input is no host.
std::optional<std::string> parseHost(std::string_view input, bool isOpaque);

}  // namespace halvardine::url
