/*
 * Carries button presses from the offline page to the shell: an injected script posts a text to a
 * message handler, the text is read as an action, and the action goes to the window's sink with
 * the window's label. A message that is no text, or names no known action, is dropped without an
 * answer.
 */
#include "platform/gtk/gtk_offline_page_actions.hpp"

#include <string>

#include "desktop/backend_decisions.hpp"
#include "gtk_scripts.hpp"
#include "platform/gtk/gtk_user_scripts.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

constexpr const char* kHandlerName = "offlinePageAction";

void onAction(WebKitUserContentManager*, WebKitJavascriptResult* result, NativeWindow* window) {
    const auto posted = postedText(result);
    if (!posted) {
        return;
    }
    if (const auto action = desktop::readOfflinePageAction(*posted)) {
        window->sink().offlinePageAction(window->label(), *action);
    }
}

}  // namespace

void watchOfflinePageActions(NativeWindow& window, WebKitUserContentManager* manager,
                             const char* world) {
    const std::string signal = std::string("script-message-received::") + kHandlerName;
    // Connected before the handler is registered, so that no message can arrive with nobody
    // listening.
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(onAction), &window);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandlerName,
                                                                         world);
    addUserScript(manager, scripts::kOfflinePageActionsJs, world);
}

}  // namespace halvardine::platform::gtk
