/*
 * Turns the messages of an injected key script into shell actions. watch() ties one content
 * manager to this object, and each message then arrives in onPageKey, which parses it and passes
 * it to the reserved shortcuts or to the web view's history. detach() cuts that path.
 */
#include "platform/gtk/gtk_page_keys.hpp"

#include <string>

#include "desktop/backend_decisions.hpp"
#include "gtk_scripts.hpp"
#include "platform/gtk/gtk_reserved_shortcuts.hpp"
#include "platform/gtk/gtk_user_scripts.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

constexpr const char* kHandlerName = "pageKey";

}  // namespace

void PageKeys::onPageKey(WebKitUserContentManager*, WebKitJavascriptResult* result,
                         PageKeys* self) {
    const auto text = postedText(result);
    // A message without text and one that does not parse both end as nullopt, and are dropped.
    const auto key = text ? desktop::readPageKey(*text) : std::nullopt;
    if (!key) {
        return;
    }
    if (key->cancelled) {
        self->window_.reservedShortcuts().pageCancelled(*key);
        // Returning here keeps a cancelled key from also moving the history.
        return;
    }
    // The engine's own history: the entries the page's history.back() reaches, without
    // running script in the page, where it would count as a user gesture.
    const auto step = desktop::historyStepFor(*key);
    if (step == desktop::HistoryStep::Back) {
        webkit_web_view_go_back(self->window_.webView());
    } else if (step == desktop::HistoryStep::Forward) {
        webkit_web_view_go_forward(self->window_.webView());
    }
}

void PageKeys::watch(WebKitUserContentManager* manager) {
    manager_ = manager;
    const std::string signal = std::string("script-message-received::") + kHandlerName;
    // Connected before the handler is registered, so no message can arrive unheard.
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(onPageKey), this);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandlerName,
                                                                         kFrameWorld);
    addUserScript(manager, scripts::kPageKeysJs, kFrameWorld, ScriptFrames::AllFrames);
}

// Only the signal connection goes; the script and its handler stay registered on the manager. Does
// nothing before watch() or when repeated.
void PageKeys::detach() {
    if (manager_ != nullptr) {
        g_signal_handlers_disconnect_by_data(manager_, this);
        manager_ = nullptr;
    }
}

}  // namespace halvardine::platform::gtk
