#include "desktop/shell_context.hpp"

namespace halvardine::desktop {

std::unique_ptr<ShellContext> buildShellContext(const app::BuildChoices& choices) {
    auto settings = app::makeBuiltInSettings(choices);
    auto identity = app::makePackageIdentity(settings);
    // The authority holds a mutex, so the context is built in place rather than moved
    // into make_unique.
    // NOLINTNEXTLINE(modernize-make-unique)
    return std::unique_ptr<ShellContext>(new ShellContext{
        .settings = std::move(settings),
        .identity = std::move(identity),
        .icon = app::defaultWindowIcon(),
        .authority = policy::CommandAuthority::compiledIn(),
    });
}

}  // namespace halvardine::desktop
