/*
 * Feeds the drag signals of a window's web view to the tracker and carries out the step it answers
 * with: facts go to the window, the dragged URIs are asked for, or the drag is ended. The handlers
 * run ahead of the widget's own and keep the signals from it. A leave waits in an idle callback,
 * since only what comes next tells whether the pointer really left.
 */
#include "platform/gtk/gtk_file_drags.hpp"

#include <string>
#include <utility>
#include <vector>

#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

GdkAtom uriListTarget() {
    return gdk_atom_intern_static_string("text/uri-list");
}

// Atoms are interned, so equal target names give equal atoms and no text has to be compared.
bool offersUris(GdkDragContext* context) {
    for (GList* target = gdk_drag_context_list_targets(context); target != nullptr;
         target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uriListTarget()) {
            return true;
        }
    }
    return false;
}

}  // namespace

FileDrags::FileDrags(NativeWindow& window) : window_(window) {
    g_signal_connect(window.webView(), "drag-motion", G_CALLBACK(onDragMotion), this);
    g_signal_connect(window.webView(), "drag-leave", G_CALLBACK(onDragLeave), this);
    g_signal_connect(window.webView(), "drag-drop", G_CALLBACK(onDragDrop), this);
    g_signal_connect(window.webView(), "drag-data-received", G_CALLBACK(onDragData), this);
}

// The handlers and the idle hold a bare pointer to this object, and no destructor removes them:
// this has to run before the object goes, while the web view still exists.
void FileDrags::detach() {
    cancelLeave();
    g_signal_handlers_disconnect_by_data(window_.webView(), this);
}

// Reports what the tracker made of a drag signal and does what it asks of the drag.
void FileDrags::follow(const desktop::FileDragStep& step, GtkWidget* widget,
                       GdkDragContext* context, guint time) {
    for (const desktop::WindowFact& fact : step.facts) {
        window_.reportFact(fact);
    }
    if (step.fetchUris) {
        gtk_drag_get_data(widget, context, uriListTarget(), time);
    }
    // The drop counts as successful, and FALSE tells the source not to delete what was dragged.
    if (step.finishDrop) {
        gtk_drag_finish(context, TRUE, FALSE, time);
    }
}

void FileDrags::cancelLeave() {
    if (leaveSource_ != 0) {
        g_source_remove(leaveSource_);
        leaveSource_ = 0;
    }
}

gboolean FileDrags::onDragMotion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                 guint time, FileDrags* self) {
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    // Back over the web view before the leave was settled: it never left, as far as the
    // page is told.
    self->cancelLeave();
    self->follow(self->tracker_.moved(x, y, offersUris(context)), widget, context, time);
    return TRUE;
}

// GTK raises drag-leave just before drag-drop too, so leaving is reported from the
// main loop, once it is clear that no drop followed.
gboolean FileDrags::reportLeave(gpointer data) {
    auto* self = static_cast<FileDrags*>(data);
    // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten; a later cancelLeave()
    // would otherwise remove a source that is gone.
    self->leaveSource_ = 0;
    for (const desktop::WindowFact& fact : self->tracker_.left().facts) {
        self->window_.reportFact(fact);
    }
    return G_SOURCE_REMOVE;
}

void FileDrags::onDragLeave(GtkWidget* widget, GdkDragContext*, guint, FileDrags* self) {
    // This signal has no return value to stop it with, unlike drag-motion and drag-drop, so its
    // emission is stopped by name.
    g_signal_stop_emission_by_name(widget, "drag-leave");
    if (self->leaveSource_ == 0) {
        self->leaveSource_ = g_idle_add(reportLeave, self);
    }
}

gboolean FileDrags::onDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                               guint time, FileDrags* self) {
    self->follow(self->tracker_.dropped(x, y, offersUris(context)), widget, context, time);
    return TRUE;
}

void FileDrags::onDragData(GtkWidget* widget, GdkDragContext* context, gint, gint,
                           GtkSelectionData* data, guint, guint time, FileDrags* self) {
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    std::vector<std::string> uris;
    g_auto(GStrv) list = gtk_selection_data_get_uris(data);
    // Data that holds no URIs gives a null list; the tracker still hears of the arrival, with an
    // empty vector.
    for (gchar** uri = list; uri != nullptr && *uri != nullptr; ++uri) {
        uris.emplace_back(*uri);
    }
    self->follow(self->tracker_.urisArrived(std::move(uris)), widget, context, time);
}

}  // namespace halvardine::platform::gtk
