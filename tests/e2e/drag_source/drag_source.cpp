// A drag source for the end-to-end tests: one small window whose whole area starts a
// GTK drag offering the URIs given on the command line, as text/uri-list and as text.
//
//   halvardine-drag-source [--answer-after-drop] URI...
//
// With --answer-after-drop it answers the drop target's first request for the dragged
// data only once the pointer was released over it, running its main loop meanwhile as a
// program that fetches the data in the background would: the target then sees the pointer
// move on and the drop arrive before the data it asked for on entering.
//
// It writes one JSON line to standard output for each step the test waits on:
//   {"event": "ready"}                                    the window is mapped
//   {"event": "begin"}                                    a drag started
//   {"event": "data", "target": "text/uri-list"}          the drop target asked for data
//   {"event": "failed", "result": "no-target"}            the drag failed, and why
//   {"event": "end", "succeeded": true, "action": "copy"} the drag ended
// The window is titled "Halvardine drag source" and asks to sit at 40,40, left of the
// app's centred window on the tests' 1920x1080 screen.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum Target : guint { kUriList = 1, kText = 2 };

struct Source {
    std::vector<std::string> uris;
    bool answerAfterDrop = false;
    // Of the drag under way.
    bool dropped = false;
    bool failed = false;
};

void emit(const std::string& json) {
    std::printf("%s\n", json.c_str());
    std::fflush(stdout);
}

const char* actionName(GdkDragAction action) {
    switch (action) {
        case GDK_ACTION_COPY:
            return "copy";
        case GDK_ACTION_MOVE:
            return "move";
        case GDK_ACTION_LINK:
            return "link";
        case GDK_ACTION_ASK:
            return "ask";
        case GDK_ACTION_PRIVATE:
            return "private";
        default:
            return "none";
    }
}

const char* resultName(GtkDragResult result) {
    switch (result) {
        case GTK_DRAG_RESULT_SUCCESS:
            return "success";
        case GTK_DRAG_RESULT_NO_TARGET:
            return "no-target";
        case GTK_DRAG_RESULT_USER_CANCELLED:
            return "user-cancelled";
        case GTK_DRAG_RESULT_TIMEOUT_EXPIRED:
            return "timeout-expired";
        case GTK_DRAG_RESULT_GRAB_BROKEN:
            return "grab-broken";
        default:
            return "error";
    }
}

// Runs the main loop until the drag was dropped, for ten seconds at most.
void waitForDrop(Source& source) {
    bool expired = false;
    const guint timer = g_timeout_add_seconds(
        10,
        +[](gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &expired);
    while (!source.dropped && !expired) {
        g_main_context_iteration(nullptr, TRUE);
    }
    if (!expired) {
        g_source_remove(timer);
    }
}

void onDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint,
               gpointer user) {
    auto& source = *static_cast<Source*>(user);
    gchar* target = gdk_atom_name(gtk_selection_data_get_target(data));
    emit(std::string("{\"event\": \"data\", \"target\": \"") + target + "\"}");
    g_free(target);
    if (source.answerAfterDrop) {
        waitForDrop(source);
    }
    if (info == kUriList) {
        std::vector<gchar*> list;
        for (const std::string& uri : source.uris) {
            list.push_back(const_cast<gchar*>(uri.c_str()));
        }
        list.push_back(nullptr);
        gtk_selection_data_set_uris(data, list.data());
    } else {
        std::string text;
        for (const std::string& uri : source.uris) {
            text += uri + "\n";
        }
        gtk_selection_data_set_text(data, text.c_str(), static_cast<gint>(text.size()));
    }
}

void onDropPerformed(GdkDragContext*, gint, gpointer user) {
    static_cast<Source*>(user)->dropped = true;
}

void onBegin(GtkWidget*, GdkDragContext* context, gpointer user) {
    auto& source = *static_cast<Source*>(user);
    source.dropped = false;
    source.failed = false;
    g_signal_connect(context, "drop-performed", G_CALLBACK(onDropPerformed), &source);
    emit("{\"event\": \"begin\"}");
}

gboolean onFailed(GtkWidget*, GdkDragContext*, GtkDragResult result, gpointer user) {
    static_cast<Source*>(user)->failed = true;
    emit(std::string("{\"event\": \"failed\", \"result\": \"") + resultName(result) + "\"}");
    // No snap-back animation: the end follows at once.
    return TRUE;
}

void onEnd(GtkWidget*, GdkDragContext* context, gpointer user) {
    const auto& source = *static_cast<Source*>(user);
    const bool succeeded = !source.failed && gdk_drag_drop_succeeded(context) != 0;
    emit(std::string("{\"event\": \"end\", \"succeeded\": ") + (succeeded ? "true" : "false") +
         ", \"action\": \"" + actionName(gdk_drag_context_get_selected_action(context)) + "\"}");
}

gboolean onMapped(GtkWidget*, GdkEvent*, gpointer) {
    emit("{\"event\": \"ready\"}");
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    Source source;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--answer-after-drop") == 0) {
            source.answerAfterDrop = true;
        } else {
            source.uris.emplace_back(argv[i]);
        }
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Halvardine drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    gtk_window_move(GTK_WINDOW(window), 40, 40);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

    GtkWidget* box = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(box), gtk_label_new("drag me"));
    gtk_container_add(GTK_CONTAINER(window), box);

    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_uri_targets(targets, kUriList);
    gtk_target_list_add_text_targets(targets, kText);
    gtk_drag_source_set(box, GDK_BUTTON1_MASK, nullptr, 0,
                        static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE));
    gtk_drag_source_set_target_list(box, targets);
    gtk_target_list_unref(targets);

    g_signal_connect(box, "drag-data-get", G_CALLBACK(onDataGet), &source);
    g_signal_connect(box, "drag-begin", G_CALLBACK(onBegin), &source);
    g_signal_connect(box, "drag-failed", G_CALLBACK(onFailed), &source);
    g_signal_connect(box, "drag-end", G_CALLBACK(onEnd), &source);
    g_signal_connect(window, "map-event", G_CALLBACK(onMapped), nullptr);

    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
