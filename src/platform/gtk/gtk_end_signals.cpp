#include "platform/gtk/gtk_end_signals.hpp"

#include <glib-unix.h>

#include <csignal>

#include "desktop/menu.hpp"

namespace halvardine::platform::gtk {
namespace {

// A service manager stops the app with SIGTERM, a terminal with SIGINT, and a closed
// terminal or logout ends it with SIGHUP.
constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

gboolean onEndSignal(gpointer data) {
    GApplication* application = G_APPLICATION(data);
    const char* quit = desktop::standardItem(desktop::MenuItemKind::Quit).action;
    if (g_action_group_has_action(G_ACTION_GROUP(application), quit)) {
        g_action_group_activate_action(G_ACTION_GROUP(application), quit, nullptr);
    } else {
        g_application_quit(application);
    }
    // Kept for a second signal while the first is being handled; removed with the rest.
    return G_SOURCE_CONTINUE;
}

}  // namespace

EndSignals::EndSignals(GApplication* application) {
    for (const int signal : kEndSignals) {
        sources_.push_back(g_unix_signal_add(signal, onEndSignal, application));
    }
}

EndSignals::~EndSignals() {
    // GLib gives a signal back its default action when its last source goes.
    for (const guint source : sources_) {
        g_source_remove(source);
    }
}

}  // namespace halvardine::platform::gtk
