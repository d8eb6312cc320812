#pragma once

#include <gtk/gtk.h>

#include "desktop/backend_decisions.hpp"

namespace halvardine::platform::gtk {

class NativeWindow;

// File drags over a window's web view: the shell takes them, reports where they enter,
// move, leave and drop with the files they carry, and the page's own drop handling never
// runs.
class FileDrags {
  public:
    explicit FileDrags(NativeWindow& window);
    FileDrags(const FileDrags&) = delete;
    FileDrags& operator=(const FileDrags&) = delete;

    // Stops the drag signals, and a leave still waiting, from reaching the shell.
    void detach();

  private:
    static gboolean onDragMotion(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                                 guint time, FileDrags* self);
    static void onDragLeave(GtkWidget* widget, GdkDragContext*, guint, FileDrags* self);
    static gboolean onDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y,
                               guint time, FileDrags* self);
    static void onDragData(GtkWidget* widget, GdkDragContext* context, gint, gint,
                           GtkSelectionData* data, guint, guint time, FileDrags* self);
    static gboolean reportLeave(gpointer self);

    void follow(const desktop::FileDragStep& step, GtkWidget* widget, GdkDragContext* context,
                guint time);
    void cancelLeave();

    NativeWindow& window_;
    desktop::FileDragTracker tracker_;
    // The idle that reports a leave no drop followed.
    guint leaveSource_ = 0;
};

}  // namespace halvardine::platform::gtk
