#include "platform/gtk/gtk_page_redraws.hpp"

namespace halvardine::platform::gtk {
namespace {

// In its accelerated drawing mode, WebKitGTK 2.50's GTK 3 web view paints nothing of the
// page into a draw that covers only a part of it, and the window's background shows
// there instead. The engine itself always draws the whole view, so only the toolkit asks
// for less: on an X11 screen without a compositing manager, the window has to draw again
// what a closed menu, a dialog or another window uncovered, and that part of a still
// page stayed an empty grey patch until the page's next frame. Growing such a part to
// the whole view before the draw makes the one draw paint it, from the picture the
// engine keeps, with no frame of the page's. This can go once the engine paints a part
// of the view it is asked for: the menu-repaint end-to-end case fails without it until
// then.

// The web view a toplevel's invalidations are grown for, kept on the toplevel's own
// window: the toolkit hands its handler nothing else.
GQuark webViewKey() {
    static const GQuark key = g_quark_from_static_string("halvardine-redrawn-whole");
    return key;
}

// The web view's own window as a rectangle of the toplevel's.
cairo_rectangle_int_t areaWithin(GdkWindow* toplevel, GdkWindow* view) {
    cairo_rectangle_int_t area{
        .x = 0, .y = 0, .width = gdk_window_get_width(view), .height = gdk_window_get_height(view)};
    for (GdkWindow* window = view; window != nullptr && window != toplevel;
         window = gdk_window_get_parent(window)) {
        int x = 0;
        int y = 0;
        gdk_window_get_position(window, &x, &y);
        area.x += x;
        area.y += y;
    }
    return area;
}

// Runs for every part of the toplevel that is to be drawn again, before the draw.
void onToplevelInvalidated(GdkWindow* toplevel, cairo_region_t* region) {
    auto* webView = static_cast<GtkWidget*>(g_object_get_qdata(G_OBJECT(toplevel), webViewKey()));
    GdkWindow* view = webView != nullptr ? gtk_widget_get_window(webView) : nullptr;
    if (view == nullptr) {
        return;
    }
    const cairo_rectangle_int_t area = areaWithin(toplevel, view);
    if (cairo_region_contains_rectangle(region, &area) == CAIRO_REGION_OVERLAP_PART) {
        cairo_region_union_rectangle(region, &area);
    }
}

// The toplevel's window exists from the web view's realisation to its unrealisation.
GdkWindow* toplevelOf(GtkWidget* webView) {
    GdkWindow* view = gtk_widget_get_window(webView);
    return view != nullptr ? gdk_window_get_toplevel(view) : nullptr;
}

void onRealize(GtkWidget* webView, gpointer) {
    if (GdkWindow* toplevel = toplevelOf(webView)) {
        g_object_set_qdata(G_OBJECT(toplevel), webViewKey(), webView);
        gdk_window_set_invalidate_handler(toplevel, onToplevelInvalidated);
    }
}

void onUnrealize(GtkWidget* webView, gpointer) {
    GdkWindow* toplevel = toplevelOf(webView);
    if (toplevel != nullptr && g_object_get_qdata(G_OBJECT(toplevel), webViewKey()) == webView) {
        gdk_window_set_invalidate_handler(toplevel, nullptr);
        g_object_set_qdata(G_OBJECT(toplevel), webViewKey(), nullptr);
    }
}

}  // namespace

void redrawPageWhole(WebKitWebView* webView) {
    g_signal_connect_after(webView, "realize", G_CALLBACK(onRealize), nullptr);
    g_signal_connect(webView, "unrealize", G_CALLBACK(onUnrealize), nullptr);
}

}  // namespace halvardine::platform::gtk
