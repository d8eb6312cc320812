// Halvardine Desktop: one window showing the Halvardine web application.
//
// Start-up runs in a fixed order: process conditions, the per-launch invoke key,
// the page-call bridge script rendered with it, the compiled-in context built on
// its own thread, then the application on the main thread until it ends.

#include "app/invoke_key.hpp"
#include "app/shell_context.hpp"
#include "app/startup.hpp"
#include "bridge/scripts/page_scripts.hpp"
#include "frontend_location.hpp"

int main() {
    using namespace halvardine;
    app::prepareProcess();
    std::string invokeKey = app::drawInvokeKey();
    std::string bridgeScript = bridge::scripts::renderPageCallBridge(invokeKey, "linux");
    auto context =
        app::buildOnSettingsThread([] { return app::buildShellContext(kFrontendLocation); });
    return 0;
}
