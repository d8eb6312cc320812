#include "platform/gtk/gtk_side_buttons.hpp"

#include <gtk/gtk.h>

#include <cstdint>

#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

// WebKitGTK takes the mouse's back and forward buttons (X11 buttons 8 and 9) for a
// primary click and follows links with them, so the shell swallows them and lets
// the page see its own synthetic events instead.
gboolean onButton(WebKitWebView*, GdkEventButton* event, NativeWindow* window) {
    if (event->button != 8 && event->button != 9) {
        return FALSE;
    }
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) {
        return TRUE;  // double and triple presses arrive as extra events; one is enough
    }
    const guint state = event->state;
    unsigned buttons = 0;
    if (state & GDK_BUTTON1_MASK)
        buttons |= 1;
    if (state & GDK_BUTTON3_MASK)
        buttons |= 2;
    if (state & GDK_BUTTON2_MASK)
        buttons |= 4;
    window->sink().sideButton(
        window->label(),
        desktop::SideButtonEvent{
            .action = event->type == GDK_BUTTON_PRESS ? desktop::SideButtonAction::Press
                                                      : desktop::SideButtonAction::Release,
            .button = event->button == 8 ? desktop::SideButton::Back : desktop::SideButton::Forward,
            .x = event->x,
            .y = event->y,
            .buttons = static_cast<std::uint16_t>(buttons),
            .clickCount = 1,
            .ctrlKey = (state & GDK_CONTROL_MASK) != 0,
            .metaKey = (state & GDK_SUPER_MASK) != 0,
            .shiftKey = (state & GDK_SHIFT_MASK) != 0,
            .altKey = (state & GDK_MOD1_MASK) != 0,
        });
    return TRUE;
}

}  // namespace

void connectSideButtons(NativeWindow& window) {
    g_signal_connect(window.webView(), "button-press-event", G_CALLBACK(onButton), &window);
    g_signal_connect(window.webView(), "button-release-event", G_CALLBACK(onButton), &window);
}

}  // namespace halvardine::platform::gtk
