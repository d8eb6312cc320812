#include "platform/gtk/gtk_file_drags.hpp"

#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

GdkAtom uriListTarget() {
    return gdk_atom_intern_static_string("text/uri-list");
}

bool offersUris(GdkDragContext* context) {
    for (GList* target = gdk_drag_context_list_targets(context); target != nullptr;
         target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uriListTarget()) {
            return true;
        }
    }
    return false;
}

// Reports what the tracker made of a drag signal and does what it asks of the drag.
void follow(NativeWindow& window, const desktop::FileDragStep& step, GtkWidget* widget,
            GdkDragContext* context, guint time) {
    for (const desktop::WindowFact& fact : step.facts) {
        window.reportFact(fact);
    }
    if (step.fetchUris) {
        gtk_drag_get_data(widget, context, uriListTarget(), time);
    }
    if (step.finishDrop) {
        gtk_drag_finish(context, TRUE, FALSE, time);
    }
}

void cancelLeave(NativeWindow& window) {
    if (window.drag.leaveSource != 0) {
        g_source_remove(window.drag.leaveSource);
        window.drag.leaveSource = 0;
    }
}

gboolean onDragMotion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                      NativeWindow* window) {
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    // Back over the web view before the leave was settled: it never left, as far as the
    // page is told.
    cancelLeave(*window);
    follow(*window, window->drag.tracker.moved(x, y, offersUris(context)), widget, context, time);
    return TRUE;
}

// GTK raises drag-leave just before drag-drop too, so leaving is reported from the
// main loop, once it is clear that no drop followed.
gboolean reportLeave(gpointer data) {
    auto* window = static_cast<NativeWindow*>(data);
    window->drag.leaveSource = 0;
    for (const desktop::WindowFact& fact : window->drag.tracker.left().facts) {
        window->reportFact(fact);
    }
    return G_SOURCE_REMOVE;
}

void onDragLeave(GtkWidget* widget, GdkDragContext*, guint, NativeWindow* window) {
    g_signal_stop_emission_by_name(widget, "drag-leave");
    if (window->drag.leaveSource == 0) {
        window->drag.leaveSource = g_idle_add(reportLeave, window);
    }
}

gboolean onDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                    NativeWindow* window) {
    follow(*window, window->drag.tracker.dropped(x, y, offersUris(context)), widget, context, time);
    return TRUE;
}

void onDragData(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                guint, guint time, NativeWindow* window) {
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    std::vector<std::string> uris;
    g_auto(GStrv) list = gtk_selection_data_get_uris(data);
    for (gchar** uri = list; uri != nullptr && *uri != nullptr; ++uri) {
        uris.emplace_back(*uri);
    }
    follow(*window, window->drag.tracker.urisArrived(std::move(uris)), widget, context, time);
}

}  // namespace

void connectFileDrags(NativeWindow& window) {
    g_signal_connect(window.webView, "drag-motion", G_CALLBACK(onDragMotion), &window);
    g_signal_connect(window.webView, "drag-leave", G_CALLBACK(onDragLeave), &window);
    g_signal_connect(window.webView, "drag-drop", G_CALLBACK(onDragDrop), &window);
    g_signal_connect(window.webView, "drag-data-received", G_CALLBACK(onDragData), &window);
}

}  // namespace halvardine::platform::gtk
