#pragma once

#include <string>

#include "app/built_in_settings.hpp"
#include "app/semantic_version.hpp"

namespace halvardine::app {

// Who the product is: name and version from the settings, the rest fixed texts.
struct PackageIdentity {
    std::string name;
    SemanticVersion version;
    std::string authors;
    std::string description;
    std::string packageName;
};

PackageIdentity makePackageIdentity(const BuiltInSettings& settings);

}  // namespace halvardine::app
