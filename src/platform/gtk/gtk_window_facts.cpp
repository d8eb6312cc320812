#include "platform/gtk/gtk_window_facts.hpp"

#include <gtk/gtk.h>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <optional>

#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

// Where the window's frame is, when the windowing system says. A Wayland compositor
// tells no client where its windows are (GTK answers 0, 0 there), so on Wayland the
// position is unknown and no move is reported at all rather than a made-up one.
std::optional<app::LogicalPosition> outerPosition(NativeWindow& window) {
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(window.window))) {
        return std::nullopt;
    }
#endif
    int x = 0;
    int y = 0;
    gtk_window_get_position(GTK_WINDOW(window.window), &x, &y);
    return app::LogicalPosition{static_cast<double>(x), static_cast<double>(y)};
}

double scaleOf(NativeWindow& window) {
    return static_cast<double>(gtk_widget_get_scale_factor(window.window));
}

// The web view's allocation is the content size, so its changes are the resizes.
void onContentAllocated(GtkWidget*, GdkRectangle* allocation, NativeWindow* window) {
    if (allocation->width == window->lastContentWidth &&
        allocation->height == window->lastContentHeight) {
        return;
    }
    window->lastContentWidth = allocation->width;
    window->lastContentHeight = allocation->height;
    window->reportFact(desktop::FrameResized{
        .contentSize = {static_cast<double>(allocation->width),
                        static_cast<double>(allocation->height)},
        .outerPosition = outerPosition(*window),
        .scaleFactor = scaleOf(*window),
    });
}

void reportPosition(NativeWindow& window) {
    if (const auto position = outerPosition(window)) {
        window.reportFact(
            desktop::FrameMoved{.outerPosition = *position, .scaleFactor = scaleOf(window)});
    }
}

gboolean onMapped(GtkWidget*, GdkEvent*, NativeWindow* window) {
    window->placed = true;
    reportPosition(*window);
    return FALSE;
}

// The layout has yet to give the content the frame's latest size: its resize report is
// still to come, and it carries the position.
bool layoutBehindFrame(NativeWindow& window) {
    return gtk_widget_get_allocated_width(window.window) != window.lastFrameWidth ||
           gtk_widget_get_allocated_height(window.window) != window.lastFrameHeight;
}

// Reports where the frame is now, unless events GTK has yet to handle are waiting, and
// tells whether it is done. The position comes from the X server, which is ahead of the
// events handled so far; X sends every event raised before an answer ahead of it, so a
// resize that the position already reflects is then among the waiting events, and must
// be reported before the move.
bool reportPositionUnlessEventsWait(NativeWindow& window) {
    const auto position = outerPosition(window);
    if (!position) {
        return true;
    }
    if (gdk_display_has_pending(gtk_widget_get_display(window.window))) {
        return false;
    }
    window.reportFact(
        desktop::FrameMoved{.outerPosition = *position, .scaleFactor = scaleOf(window)});
    return true;
}

gboolean reportSettledPosition(gpointer data) {
    auto* window = static_cast<NativeWindow*>(data);
    if (!layoutBehindFrame(*window) && !reportPositionUnlessEventsWait(*window)) {
        return G_SOURCE_CONTINUE;  // again once the waiting events are handled
    }
    window->positionSource = 0;
    return G_SOURCE_REMOVE;
}

// A frame that changed size as well as place (a drag on the left or top edge) is
// reported as a resize first and the move it brings second. The window manager tells
// the new frame before GTK lays the content out, and may tell the new place once more
// on its own, so while a resize is under way positions wait for an idle moment: by then
// either the layout's resize report has carried the position, or the layout is still
// behind and its report will.
gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, NativeWindow* window) {
    const bool resized =
        event->width != window->lastFrameWidth || event->height != window->lastFrameHeight;
    window->lastFrameWidth = event->width;
    window->lastFrameHeight = event->height;
    if (window->placed && window->positionSource == 0 &&
        (resized || !reportPositionUnlessEventsWait(*window))) {
        // Idle priority runs after GTK's event handling and layout, which have higher ones.
        window->positionSource = g_idle_add(reportSettledPosition, window);
    }
    return FALSE;
}

void onScaleFactor(GObject*, GParamSpec*, NativeWindow* window) {
    window->reportFact(desktop::ScaleFactorRead{
        .scaleFactor = scaleOf(*window),
        .contentSize = {static_cast<double>(window->lastContentWidth),
                        static_cast<double>(window->lastContentHeight)},
    });
}

void onActive(GObject*, GParamSpec*, NativeWindow* window) {
    window->reportFact(
        desktop::KeyStatusChanged{.isKey = gtk_window_is_active(GTK_WINDOW(window->window)) != 0});
}

}  // namespace

void connectWindowFacts(NativeWindow& window) {
    g_signal_connect(window.webView, "size-allocate", G_CALLBACK(onContentAllocated), &window);
    g_signal_connect(window.window, "map-event", G_CALLBACK(onMapped), &window);
    g_signal_connect(window.window, "configure-event", G_CALLBACK(onConfigure), &window);
    g_signal_connect(window.window, "notify::scale-factor", G_CALLBACK(onScaleFactor), &window);
    g_signal_connect(window.window, "notify::is-active", G_CALLBACK(onActive), &window);
}

}  // namespace halvardine::platform::gtk
