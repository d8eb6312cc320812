#include "platform/gtk/gtk_drawing_mode.hpp"

namespace halvardine::platform::gtk {
namespace {

// On an X11 screen without a compositing manager, a menu, a dialog or another window that
// covers part of the window leaves that part to be drawn again when it goes away. In its
// accelerated mode WebKitGTK 2.50 draws such an area only with the page's next frame, so
// a still page kept an empty grey patch where a menu had been. Its unaccelerated mode
// draws the area at once from what it keeps. Where the screen keeps windows' pictures,
// nothing is uncovered that way, and the accelerated mode stays.
void chooseDrawingMode(WebKitWebView* webView, GdkScreen* screen) {
    webkit_settings_set_hardware_acceleration_policy(
        webkit_web_view_get_settings(webView), gdk_screen_is_composited(screen) != FALSE
                                                   ? WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS
                                                   : WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

void onCompositedChanged(GdkScreen* screen, WebKitWebView* webView) {
    chooseDrawingMode(webView, screen);
}

}  // namespace

void followScreenCompositing(WebKitWebView* webView) {
    GdkScreen* screen = gdk_screen_get_default();
    if (screen == nullptr) {
        return;
    }
    chooseDrawingMode(webView, screen);
    // Disconnected by GObject when the web view goes.
    g_signal_connect_object(screen, "composited-changed", G_CALLBACK(onCompositedChanged), webView,
                            GConnectFlags{});
}

}  // namespace halvardine::platform::gtk
