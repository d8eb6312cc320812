/*
 * Copies name and version out of the settings, so the identity stays whole after those are moved
 * from or destroyed.
 */
#include "app/package_identity.hpp"

namespace halvardine::app {

PackageIdentity makePackageIdentity(const BuiltInSettings& settings) {
    return PackageIdentity{
        .name = settings.name,
        .version = settings.version,
        .authors = "",
        .description = "Halvardine Desktop \u2014 Tamsel, your AI accountant",
        .packageName = "halvardine-desktop",
    };
}

}  // namespace halvardine::app
