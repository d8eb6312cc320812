/*
 * Turns a build's choices into the settings record and works out page addresses against its
 * frontend location. Bad compiled-in text throws, while a page address that cannot be resolved
 * comes back empty.
 */
#include "app/built_in_settings.hpp"

#include <stdexcept>

namespace halvardine::app {

BuiltInSettings makeBuiltInSettings(const BuildChoices& choices) {
    auto frontend = url::Url::parse(choices.frontendLocation);
    if (!frontend) {
        throw std::invalid_argument("the frontend location is not an absolute URL: " +
                                    std::string(choices.frontendLocation));
    }
    auto version = SemanticVersion::parse(kVersionText);
    if (!version) {
        throw std::invalid_argument("the version is not a semantic version: " +
                                    std::string(kVersionText));
    }
    BuiltInSettings settings{.version = std::move(*version),
                             .frontendLocation = std::move(*frontend)};
    // Every window takes the build's choice, so a default set in WindowSettings has no effect
    // here.
    for (auto& window : settings.windows) {
        window.zoomHotkeysEnabled = choices.zoomHotkeysEnabled;
    }
    return settings;
}

std::optional<url::Url> resolvePageAddress(std::string_view url, const url::Url& frontendLocation) {
    if (auto absolute = url::Url::parse(url)) {
        return absolute;
    }
    if (url == "index.html") {
        return frontendLocation;
    }
    return frontendLocation.resolve(url);
}

}  // namespace halvardine::app
