#include "desktop/shell.hpp"

#include <stdexcept>

#include "app/startup.hpp"
#include "desktop/decision.hpp"

namespace halvardine::desktop {

Shell::Shell(ShellStartup startup, platform::Backend& backend)
    : startup_(std::move(startup)), backend_(backend) {}

int Shell::run() {
    const app::ShellContext& context = *startup_.context;
    const Menu menu = buildDefaultMenu(context.identity, context.settings.packaging.publisher,
                                       context.settings.packaging.copyright);
    return backend_.run(*this, menu);
}

void Shell::ready() {
    if (state_ != State::Launching) {
        return;
    }
    state_ = State::Running;
    try {
        for (const app::WindowSettings& window : startup_.context->settings.windows) {
            if (window.create) {
                createWindow(window);
            }
        }
    } catch (const std::exception& error) {
        app::fatal(std::string("Failed to setup app: ") + error.what());
    }
}

void Shell::createWindow(const app::WindowSettings& settings) {
    const app::ShellContext& context = *startup_.context;
    const auto pageUrl = app::resolvePageAddress(settings.url, context.settings.frontendLocation);
    if (!pageUrl) {
        throw std::runtime_error("invalid window url: " + settings.url);
    }
    backend_.createWindow(platform::WindowSetup{
        .settings = settings,
        .pageUrl = pageUrl->href(),
        .userScripts = {},
        .pageOrigin = pageUrl->origin(),
        .icon = context.icon,
    });
    windows_.add(WindowEntry{.label = settings.label},
                 {WebViewEntry{.label = settings.label, .windowLabel = settings.label}});
}

void Shell::reopen(bool) {
    // Nothing is created or shown: the backend brings a visible window forward,
    // as a desktop does when an application is asked to open again.
}

void Shell::opened(std::vector<std::string>) {}

void Shell::exiting() {
    if (state_ == State::Ended) {
        return;
    }
    state_ = State::Ended;
    applicationResources_.releaseAll();
    windows_.releaseResources();
}

bool Shell::pageListensForClose(std::string_view) const { return false; }

void Shell::closeRequested(std::string_view windowLabel) {
    if (!windows_.hasWindow(windowLabel)) {
        return;
    }
    PreventDecision decision;
    if (pageListensForClose(windowLabel)) {
        decision.prevent();
    }
    if (!decision.readOnce()) {
        backend_.destroyWindow(windowLabel);
    }
}

void Shell::destroyed(std::string_view windowLabel) {
    if (!windows_.removeWindow(windowLabel) || state_ != State::Running) {
        return;
    }
    // The last window is gone: the application ends unless an exit hook holds it
    // back, and the program registers none.
    PreventDecision exitDecision;
    if (!exitDecision.readOnce()) {
        state_ = State::Exiting;
        backend_.stop(0);
    }
}

void Shell::windowFact(std::string_view, const platform::WindowFact&) {}

void Shell::schemeRequest(std::string_view, platform::SchemeRequest,
                          std::function<void(platform::SchemeResponse)> answer) {
    answer(platform::SchemeResponse{.status = 500});
}

platform::SchemeResponse Shell::assetRequest(std::string_view, std::string_view) {
    return platform::SchemeResponse{.status = 500};
}

void Shell::scriptMessage(std::string_view, std::string, std::string) {}

void Shell::pageLoad(std::string_view, platform::PageLoadEvent, std::string) {}

void Shell::sideButton(std::string_view, const platform::SideButtonEvent&) {}

bool Shell::mediaCaptureAllowed(std::string_view, std::string_view) { return false; }

}  // namespace halvardine::desktop
