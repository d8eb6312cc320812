#include "desktop/asset_scheme.hpp"

namespace halvardine::desktop {
namespace {

// The path of the request URL as the URL parser keeps it: still percent-encoded,
// without query and fragment. A request URL that does not parse names nothing.
std::string requestedPath(std::string_view requestUrl) {
    const auto url = url::Url::parse(requestUrl);
    return url ? url->path() : std::string();
}

}  // namespace

SchemeAnswer answerAssetRequest(std::string_view requestUrl, const url::Url& windowPage) {
    const std::string contentType = "text/plain";
    return {.status = 500,
            .reasonPhrase = "Internal Server Error",
            .contentType = contentType,
            .headers = {{"Content-Type", contentType},
                        {"Access-Control-Allow-Origin", windowPage.origin()}},
            .body = "asset not found: " + requestedPath(requestUrl)};
}

}  // namespace halvardine::desktop
