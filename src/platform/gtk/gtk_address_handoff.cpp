/*
 * Hands an address the web view failed to load to the desktop's default application for it. Signal
 * handlers feed user presses and navigation requests into handoff_, which decides, once a load
 * fails, whether there is an address to launch. The handlers only observe: each returns FALSE, so
 * the web view's own handling goes on. They hold a plain pointer to this object, so detach() has
 * to run while both it and the web view still exist.
 */
#include "platform/gtk/gtk_address_handoff.hpp"

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

// Runs once the launch has finished, whether it succeeded or not. It owns the scheme string it is
// given and frees it on both paths.
void onLaunched(GObject*, GAsyncResult* result, gpointer scheme) {
    g_autoptr(GError) error = nullptr;
    if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
        // The address itself stays private; the scheme tells what is missing.
        std::fprintf(stderr, "%s: nothing on this desktop opened the %s: address (%s)\n",
                     program_invocation_short_name, static_cast<const char*>(scheme),
                     error->message);
    }
    g_free(scheme);
}

}  // namespace

AddressHandoff::AddressHandoff(NativeWindow& window) : window_(window) {
    GtkWidget* webView = GTK_WIDGET(window.webView());
    g_signal_connect(webView, "button-press-event", G_CALLBACK(onPress), this);
    g_signal_connect(webView, "key-press-event", G_CALLBACK(onPress), this);
    g_signal_connect(webView, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(webView, "load-failed", G_CALLBACK(onLoadFailed), this);
}

// Serves both press signals, since a GdkEvent can hold either a button or a key event.
gboolean AddressHandoff::onPress(GtkWidget*, GdkEvent* event, AddressHandoff* self) {
    if (event->type == GDK_KEY_PRESS) {
        // A key event that arrives again with the same time stamp is counted as one action.
        if (event->key.time == self->lastKeyTime_) {
            return FALSE;
        }
        self->lastKeyTime_ = event->key.time;
    } else if (event->type != GDK_BUTTON_PRESS) {
        return FALSE;  // the double and triple presses that follow a press
    }
    self->handoff_.userActed();
    return FALSE;
}

gboolean AddressHandoff::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                        WebKitPolicyDecisionType type, AddressHandoff* self) {
    // The other decision types, such as those for responses, carry no navigation action, so the
    // cast below is valid only inside this check.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        self->handoff_.navigationAsked(uri != nullptr ? uri : "",
                                       webkit_navigation_action_is_user_gesture(action) != FALSE);
    }
    return FALSE;
}

gboolean AddressHandoff::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError*,
                                      AddressHandoff* self) {
    const auto address =
        self->handoff_.mainFrameLoadFailed(failingUri != nullptr ? failingUri : "");
    if (address) {
        g_autoptr(GdkAppLaunchContext) context = gdk_display_get_app_launch_context(
            gtk_widget_get_display(GTK_WIDGET(self->window_.webView())));
        g_autofree char* scheme = g_uri_parse_scheme(address->c_str());
        // The launch outlives this function, so ownership of the scheme moves to onLaunched.
        // g_steal_pointer clears the local variable, which keeps g_autofree from freeing the
        // string a second time.
        g_app_info_launch_default_for_uri_async(address->c_str(), G_APP_LAUNCH_CONTEXT(context),
                                                nullptr, onLaunched, g_steal_pointer(&scheme));
    }
    return FALSE;
}

void AddressHandoff::detach() {
    // Matches handlers by their data pointer, so it removes all four connections made in the
    // constructor at once.
    g_signal_handlers_disconnect_by_data(window_.webView(), this);
}

}  // namespace halvardine::platform::gtk
