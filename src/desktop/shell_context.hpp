#pragma once

#include <memory>
#include <string_view>

#include "app/built_in_settings.hpp"
#include "app/package_identity.hpp"
#include "app/window_icon.hpp"
#include "policy/command_authority.hpp"

namespace halvardine::desktop {

// Everything compiled in, built as one value on the settings thread at start-up
// and handed whole to the application: settings, identity, icon and policy. No
// page asset is compiled in, so there is no asset table to carry.
struct ShellContext {
    app::BuiltInSettings settings;
    app::PackageIdentity identity;
    app::WindowIcon icon;
    policy::CommandAuthority authority;
};

std::unique_ptr<ShellContext> buildShellContext(const app::BuildChoices& choices);

}  // namespace halvardine::desktop
