#include "desktop/asset_scheme.hpp"

#include <string>

namespace halvardine::desktop {
namespace {

// The path of the request URL as the URL parser keeps it: still percent-encoded,
// without query and fragment. A request URL that does not parse names nothing.
std::string requestedPath(std::string_view requestUrl) {
    const auto url = url::Url::parse(requestUrl);
    return url ? url->path() : std::string();
}

}  // namespace

bridge::SchemeResponse answerAssetRequest(std::string_view requestUrl, const url::Url& windowPage) {
    const std::string body = "asset not found: " + requestedPath(requestUrl);
    return {.status = 500,
            .reasonPhrase = "Internal Server Error",
            .headers = {{"Content-Type", "text/plain"},
                        {"Access-Control-Allow-Origin", windowPage.origin()}},
            .body = bridge::Bytes(body.begin(), body.end())};
}

}  // namespace halvardine::desktop
