// Halvardine Desktop: one window showing the Halvardine web application.
//
// Start-up runs in a fixed order: process conditions, the per-launch invoke key,
// the page-call bridge script rendered with it, the compiled-in context built on
// its own thread, then the application on the main thread until it ends.

#include <clocale>
#include <exception>
#include <string>
#include <string_view>

#include "app/invoke_key.hpp"
#include "app/startup.hpp"
#include "bridge/scripts/page_scripts.hpp"
#include "build_options.hpp"
#include "desktop/event_printer.hpp"
#include "desktop/shell.hpp"
#include "desktop/shell_context.hpp"
#include "desktop/translation.hpp"
#include "platform/gtk/gtk_backend.hpp"

int main() {
    using namespace halvardine;
    app::prepareProcess();
    // Before anything is translated: the menu is built with the shell, before the backend
    // initialises GTK, which would set the locale from the environment only then. It is set
    // here the same way, once, so that the shell's texts are in the user's language.
    std::setlocale(LC_ALL, "");
    desktop::bindTranslations(kLocaleDirectory);

    // Developer builds print what the end-to-end tests watch of the window.
    desktop::EventPrinter printer(stdout);
    desktop::DeveloperEvents* developerEvents = kPrintNamedEvents ? &printer : nullptr;
    platform::gtk::Backend backend({
        .applicationId = "com.brackenfold.halvardine",
        .applicationName = "Halvardine",
        .captureDevices = kMockCaptureDevices ? platform::gtk::Backend::CaptureDevices::Mock
                                              : platform::gtk::Backend::CaptureDevices::Real,
        .pageMemoryLimitMegabytes = kPageMemoryLimitMegabytes,
        .developerEvents = developerEvents,
    });
    std::string invokeKey = app::drawInvokeKey();
    std::string bridgeScript = bridge::scripts::renderPageCallBridge(invokeKey, backend.osName());
    auto context = app::buildOnSettingsThread([] {
        return desktop::buildShellContext({
            .frontendLocation = kFrontendLocation,
            .zoomHotkeysEnabled = kZoomHotkeysEnabled,
        });
    });

    try {
        desktop::Shell shell(
            desktop::ShellStartup{
                .context = std::move(context),
                .invokeKey = std::move(invokeKey),
                .bridgeScript = std::move(bridgeScript),
            },
            backend, developerEvents);
        return shell.run();
    } catch (const std::exception& error) {
        app::fatal(std::string("error while running Halvardine Desktop: ") + error.what());
    }
}
