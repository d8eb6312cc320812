#pragma once

#include <string_view>

#include "bridge/scheme_protocol.hpp"
#include "url/url.hpp"

namespace halvardine::desktop {

// The scheme through which assets compiled into the program would be served to the page,
// as in shell://localhost/logo.svg.
inline constexpr std::string_view kAssetScheme = "shell";

// The answer to a request on the asset scheme. No asset is compiled in, so every request
// fails with 500 and a plain-text body naming the requested asset: its path as written in
// the request URL, without query and fragment. The page the window was created for may
// read the answer: Access-Control-Allow-Origin carries that page's origin (scheme, host
// and the port when it is not the scheme's default).
bridge::SchemeResponse answerAssetRequest(std::string_view requestUrl, const url::Url& windowPage);

}  // namespace halvardine::desktop
