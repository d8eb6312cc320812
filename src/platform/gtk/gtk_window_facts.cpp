#include "platform/gtk/gtk_window_facts.hpp"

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
std::optional<app::LogicalPosition> outerPosition(const NativeWindow& window) {
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(window.widget()))) {
        return std::nullopt;
    }
#endif
    int x = 0;
    int y = 0;
    gtk_window_get_position(GTK_WINDOW(window.widget()), &x, &y);
    return app::LogicalPosition{static_cast<double>(x), static_cast<double>(y)};
}

double scaleOf(const NativeWindow& window) {
    return static_cast<double>(gtk_widget_get_scale_factor(window.widget()));
}

}  // namespace

WindowFacts::WindowFacts(NativeWindow& window) : window_(window) {
    g_signal_connect(window.webView(), "size-allocate", G_CALLBACK(onContentAllocated), this);
    g_signal_connect(window.widget(), "map-event", G_CALLBACK(onMapped), this);
    g_signal_connect(window.widget(), "configure-event", G_CALLBACK(onConfigure), this);
    g_signal_connect(window.widget(), "notify::scale-factor", G_CALLBACK(onScaleFactor), this);
    g_signal_connect(window.widget(), "notify::is-active", G_CALLBACK(onActive), this);
}

void WindowFacts::detach() {
    if (positionSource_ != 0) {
        g_source_remove(positionSource_);
        positionSource_ = 0;
    }
    g_signal_handlers_disconnect_by_data(window_.widget(), this);
    g_signal_handlers_disconnect_by_data(window_.webView(), this);
}

// The web view's allocation is the content size, so its changes are the resizes.
void WindowFacts::onContentAllocated(GtkWidget*, GdkRectangle* allocation, WindowFacts* self) {
    if (allocation->width == self->lastContentWidth_ &&
        allocation->height == self->lastContentHeight_) {
        return;
    }
    self->lastContentWidth_ = allocation->width;
    self->lastContentHeight_ = allocation->height;
    self->window_.reportFact(desktop::FrameResized{
        .contentSize = {static_cast<double>(allocation->width),
                        static_cast<double>(allocation->height)},
        .outerPosition = outerPosition(self->window_),
        .scaleFactor = scaleOf(self->window_),
    });
}

void WindowFacts::reportPosition() {
    if (const auto position = outerPosition(window_)) {
        window_.reportFact(
            desktop::FrameMoved{.outerPosition = *position, .scaleFactor = scaleOf(window_)});
    }
}

gboolean WindowFacts::onMapped(GtkWidget*, GdkEvent*, WindowFacts* self) {
    self->placed_ = true;
    self->reportPosition();
    return FALSE;
}

// The layout has yet to give the content the frame's latest size: its resize report is
// still to come, and it carries the position.
bool WindowFacts::layoutBehindFrame() const {
    return gtk_widget_get_allocated_width(window_.widget()) != lastFrameWidth_ ||
           gtk_widget_get_allocated_height(window_.widget()) != lastFrameHeight_;
}

// Reports where the frame is now, unless events GTK has yet to handle are waiting, and
// tells whether it is done. The position comes from the X server, which is ahead of the
// events handled so far; X sends every event raised before an answer ahead of it, so a
// resize that the position already reflects is then among the waiting events, and must
// be reported before the move.
bool WindowFacts::reportPositionUnlessEventsWait() {
    const auto position = outerPosition(window_);
    if (!position) {
        return true;
    }
    if (gdk_display_has_pending(gtk_widget_get_display(window_.widget()))) {
        return false;
    }
    window_.reportFact(
        desktop::FrameMoved{.outerPosition = *position, .scaleFactor = scaleOf(window_)});
    return true;
}

gboolean WindowFacts::reportSettledPosition(gpointer data) {
    auto* self = static_cast<WindowFacts*>(data);
    if (!self->layoutBehindFrame() && !self->reportPositionUnlessEventsWait()) {
        return G_SOURCE_CONTINUE;  // again once the waiting events are handled
    }
    self->positionSource_ = 0;
    return G_SOURCE_REMOVE;
}

// A frame that changed size as well as place (a drag on the left or top edge) is
// reported as a resize first and the move it brings second. The window manager tells
// the new frame before GTK lays the content out, and may tell the new place once more
// on its own, so while a resize is under way positions wait for an idle moment: by then
// either the layout's resize report has carried the position, or the layout is still
// behind and its report will.
gboolean WindowFacts::onConfigure(GtkWidget*, GdkEventConfigure* event, WindowFacts* self) {
    const bool resized =
        event->width != self->lastFrameWidth_ || event->height != self->lastFrameHeight_;
    self->lastFrameWidth_ = event->width;
    self->lastFrameHeight_ = event->height;
    if (self->placed_ && self->positionSource_ == 0 &&
        (resized || !self->reportPositionUnlessEventsWait())) {
        // Idle priority runs after GTK's event handling and layout, which have higher ones.
        self->positionSource_ = g_idle_add(reportSettledPosition, self);
    }
    return FALSE;
}

void WindowFacts::onScaleFactor(GObject*, GParamSpec*, WindowFacts* self) {
    self->window_.reportFact(desktop::ScaleFactorRead{
        .scaleFactor = scaleOf(self->window_),
        .contentSize = {static_cast<double>(self->lastContentWidth_),
                        static_cast<double>(self->lastContentHeight_)},
    });
}

void WindowFacts::onActive(GObject*, GParamSpec*, WindowFacts* self) {
    self->window_.reportFact(desktop::KeyStatusChanged{
        .isKey = gtk_window_is_active(GTK_WINDOW(self->window_.widget())) != 0});
}

}  // namespace halvardine::platform::gtk
