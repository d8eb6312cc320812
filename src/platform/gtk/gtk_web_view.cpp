#include "platform/gtk/gtk_web_view.hpp"

#include <memory>
#include <optional>
#include <string>

#include "bridge/scripts/page_scripts.hpp"
#include "desktop/backend_decisions.hpp"
#include "desktop/main_thread.hpp"
#include "gtk_scripts.hpp"
#include "platform/gtk/gtk_offline_page_actions.hpp"
#include "platform/gtk/gtk_page_keys.hpp"
#include "platform/gtk/gtk_page_redraws.hpp"
#include "platform/gtk/gtk_ref.hpp"
#include "platform/gtk/gtk_user_scripts.hpp"
#include "platform/gtk/gtk_web_context.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

// The web view's window, found again for every call the page makes: kept under a
// quark, which spares looking the name up each time.
GQuark windowKey() {
    static const GQuark key = g_quark_from_static_string("halvardine-window");
    return key;
}

// Lets go of an object on the main thread, from a source that does nothing else.
void releaseOnMainThread(gpointer object, GDestroyNotify release) {
    g_idle_add_full(
        G_PRIORITY_DEFAULT, +[](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, object, release);
}

// The engine's reply to one message of the relay, answered at most once on the main
// thread: the relay's postMessage settles with the text. A reply let go of unanswered
// settles it with nothing, which the relay ignores. The answer is made a string of the
// script context the message came from.
class PendingReply {
  public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
        : reply_(webkit_script_message_reply_ref(reply)), context_(takeRef(context)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        if (desktop::isMainThread()) {
            webkit_script_message_reply_unref(reply_);
            return;
        }
        // The engine's objects are let go of where they live, on the main thread.
        releaseOnMainThread(
            reply_, +[](gpointer reply) {
                webkit_script_message_reply_unref(static_cast<WebKitScriptMessageReply*>(reply));
            });
        releaseOnMainThread(context_.release(), g_object_unref);
    }

    void answer(std::string text) {
        auto* held = new std::string(std::move(text));
        g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
            held->data(), held->size(),
            +[](gpointer data) { delete static_cast<std::string*>(data); }, held);
        g_autoptr(JSCValue) value = jsc_value_new_string_from_bytes(context_.get(), bytes);
        webkit_script_message_reply_return_value(reply_, value);
    }

  private:
    WebKitScriptMessageReply* reply_;
    GObjectPtr<JSCContext> context_;
};

// What the relay posted, read with one copy of the parts kept. The relay refuses a text
// over the limit before it posts it; one that came all the same is found out by its
// length, and nothing of it is converted or copied.
std::optional<desktop::ScriptMessage> relayedMessage(JSCValue* value) {
    if (!jsc_value_is_string(value)) {
        return std::nullopt;
    }
    if (postedLength(value) > desktop::kMaxRelayedLength) {
        return desktop::ScriptMessage{.overLimit = true};
    }
    const auto posted = PostedText::read(value);
    if (!posted) {
        return std::nullopt;
    }
    return desktop::readRelayedMessage(posted->text());
}

// The relay posts one text; anything else did not come from it, and is left without a
// reply of the shell's.
gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* value,
                         WebKitScriptMessageReply* reply, NativeWindow* window) {
    auto message = relayedMessage(value);
    if (!message) {
        return FALSE;
    }
    auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
    window->sink().scriptMessage(
        window->label(), std::move(*message),
        [pending](std::string answer) { pending->answer(std::move(answer)); });
    return TRUE;
}

void onLoadChanged(WebKitWebView* webView, WebKitLoadEvent event, NativeWindow* window) {
    const char* uri = webkit_web_view_get_uri(webView);
    if (event == WEBKIT_LOAD_COMMITTED) {
        window->sink().pageLoad(window->label(), desktop::PageLoadEvent::Started, uri ? uri : "");
    } else if (event == WEBKIT_LOAD_FINISHED) {
        // No script runs in a window without JavaScript, the field script included, so
        // nothing would ever tell of a field: its page's first load reads the dictionaries.
        if (webkit_settings_get_enable_javascript(webkit_web_view_get_settings(webView)) == FALSE &&
            enableSpellChecking(webkit_web_view_get_context(webView))) {
            window->reportDictionariesRead();
        }
        window->sink().pageLoad(window->label(), desktop::PageLoadEvent::Finished, uri ? uri : "");
    }
}

// The spelling dictionaries are read when the caret first lands in a text field of any
// frame, as the shell's field script reports (first-field.js): a page that is only read,
// and focuses no field itself, never pays for them. Enabling is for the whole context, so
// the first field is enough.
void readDictionariesAtFirstField(NativeWindow& window, WebKitUserContentManager* manager) {
    g_signal_connect(
        manager, "script-message-received::firstField",
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult*, NativeWindow* window) {
            if (window->webView() != nullptr &&
                enableSpellChecking(webkit_web_view_get_context(window->webView()))) {
                window->reportDictionariesRead();
            }
        }),
        &window);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, "firstField",
                                                                         kFrameWorld);
    addUserScript(manager, scripts::kFirstFieldJs, kFrameWorld, ScriptFrames::AllFrames);
}

}  // namespace

NativeWindow* windowOfWebView(WebKitWebView* webView) {
    if (webView == nullptr) {
        return nullptr;
    }
    return static_cast<NativeWindow*>(g_object_get_qdata(G_OBJECT(webView), windowKey()));
}

WebKitWebView* createWebView(NativeWindow& window, const desktop::WindowSetup& setup,
                             WebKitWebContext* context, bool mockCaptureDevices) {
    const app::WindowSettings& settings = setup.settings;

    // The web view takes a reference of its own; this one ends with the function.
    g_autoptr(WebKitUserContentManager) manager = webkit_user_content_manager_new();
    g_signal_connect(manager, "script-message-with-reply-received::ipc",
                     G_CALLBACK(onScriptMessage), &window);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "ipc",
                                                                           kShellWorld);
    addUserScript(manager, bridge::scripts::renderMessageRelay(setup.invokeKey), kShellWorld);
    window.pageKeys().watch(manager);
    readDictionariesAtFirstField(window, manager);
    watchOfflinePageActions(window, manager, kShellWorld);
    addUserScript(manager, bridge::scripts::renderMessagePort());
    for (const std::string& script : setup.userScripts) {
        addUserScript(manager, script);
    }

    auto* webView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                 "user-content-manager", manager, nullptr));
    g_object_set_qdata(G_OBJECT(webView), windowKey(), &window);

    WebKitSettings* webSettings = webkit_web_view_get_settings(webView);
    webkit_settings_set_enable_javascript(webSettings, !settings.javascriptDisabled);
    webkit_settings_set_javascript_can_open_windows_automatically(webSettings, FALSE);
    webkit_settings_set_enable_developer_extras(webSettings, settings.devtools.value_or(false));
    webkit_settings_set_enable_media_stream(webSettings, TRUE);
    webkit_settings_set_enable_mock_capture_devices(webSettings, mockCaptureDevices);
    if (settings.userAgent) {
        webkit_settings_set_user_agent(webSettings, settings.userAgent->c_str());
    }
    redrawPageWhole(webView);

    g_signal_connect(webView, "load-changed", G_CALLBACK(onLoadChanged), &window);
    return webView;
}

void detachWebView(NativeWindow& window) {
    if (window.webView() != nullptr) {
        g_object_set_qdata(G_OBJECT(window.webView()), windowKey(), nullptr);
        WebKitUserContentManager* manager =
            webkit_web_view_get_user_content_manager(window.webView());
        g_signal_handlers_disconnect_by_data(manager, &window);
    }
}

}  // namespace halvardine::platform::gtk
