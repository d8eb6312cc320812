#include "desktop/asset_scheme.hpp"

namespace halvardine::desktop {
namespace {

// The path of a scheme URL as written: what follows "scheme://authority", up to the query
// or fragment. It is taken from the text rather than a parsed URL so that the page sees
// the name it asked for, undecoded and even when the URL would not parse.
std::string_view requestedPath(std::string_view requestUrl) {
    const std::size_t authority = requestUrl.find("://");
    std::string_view rest =
        authority == std::string_view::npos ? requestUrl : requestUrl.substr(authority + 3);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const std::size_t path = rest.find('/');
    return path == std::string_view::npos ? std::string_view{} : rest.substr(path);
}

}  // namespace

SchemeAnswer answerAssetRequest(std::string_view requestUrl, const app::Url& windowPage) {
    const std::string contentType = "text/plain";
    return {.status = 500,
            .reasonPhrase = "Internal Server Error",
            .contentType = contentType,
            .headers = {{"Content-Type", contentType},
                        {"Access-Control-Allow-Origin", windowPage.origin()}},
            .body = "asset not found: " + std::string(requestedPath(requestUrl))};
}

}  // namespace halvardine::desktop
