/*
 * Makes the settings from the choices, derives the identity from them and gathers both with the
 * icon and command authority in one object the caller owns.
 */
#include "app/shell_context.hpp"

namespace halvardine::app {

std::unique_ptr<ShellContext> buildShellContext(const BuildChoices& choices) {
    auto settings = makeBuiltInSettings(choices);
    auto identity = makePackageIdentity(settings);
    // The identity must exist before this moves the settings away.
    return std::unique_ptr<ShellContext>(new ShellContext{
        .settings = std::move(settings),
        .identity = std::move(identity),
        .icon = defaultWindowIcon(),
        .authority = policy::CommandAuthority::compiledIn(),
    });
}

}  // namespace halvardine::app
