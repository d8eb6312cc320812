#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "url/url.hpp"

namespace halvardine::desktop {

// The scheme through which assets compiled into the program would be served to the page,
// as in shell://localhost/logo.svg.
inline constexpr std::string_view kAssetScheme = "shell";

struct SchemeAnswer {
    int status = 200;
    std::string reasonPhrase;
    std::string contentType;
    // Every header of the answer, Content-Type included: WebKitGTK shows the page no
    // Content-Type for a scheme response unless it is also set as a header, so the backend
    // sets contentType on the response and these headers both.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// The answer to a request on the asset scheme. No asset is compiled in, so every request
// fails with 500 and a plain-text body naming the requested asset: its path as written in
// the request URL, without query and fragment. The page the window was created for may
// read the answer: Access-Control-Allow-Origin carries that page's origin (scheme, host
// and the port when it is not the scheme's default).
SchemeAnswer answerAssetRequest(std::string_view requestUrl, const url::Url& windowPage);

}  // namespace halvardine::desktop
