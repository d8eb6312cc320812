#include "platform/gtk/gtk_reserved_shortcuts.hpp"

#include <string>
#include <utility>

#include "desktop/menu.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

bool sameShortcut(guint keyA, GdkModifierType modsA, guint keyB, GdkModifierType modsB) {
    const guint relevant = gtk_accelerator_get_default_mod_mask();
    return gdk_keyval_to_lower(keyA) == gdk_keyval_to_lower(keyB) &&
           (modsA & relevant) == (modsB & relevant);
}

// The reserved action the shortcut belongs to, or nullptr.
const char* reservedActionFor(GtkApplication* application, guint key, GdkModifierType mods) {
    if (key == 0) {
        return nullptr;
    }
    for (const desktop::StandardItem& item : desktop::standardItems()) {
        if (!item.reserved) {
            continue;
        }
        const char* action = item.action;
        const std::string detailed = std::string("app.") + action;
        g_auto(GStrv) accels = gtk_application_get_accels_for_action(application, detailed.c_str());
        bool matches = false;
        for (gchar** accel = accels; accel != nullptr && *accel != nullptr && !matches; ++accel) {
            guint reservedKey = 0;
            GdkModifierType reservedMods{};
            gtk_accelerator_parse(*accel, &reservedKey, &reservedMods);
            matches = reservedKey != 0 && sameShortcut(key, mods, reservedKey, reservedMods);
        }
        if (matches) {
            return action;
        }
    }
    return nullptr;
}

// The page names keys as the DOM does; GTK's names for the keys of the reserved
// shortcuts, a letter and F11, are the same.
const char* reservedActionFor(GtkApplication* application, const desktop::PageKey& pageKey) {
    const std::string accelerator =
        std::string(pageKey.ctrl ? "<Control>" : "") + (pageKey.shift ? "<Shift>" : "") +
        (pageKey.alt ? "<Alt>" : "") + (pageKey.meta ? "<Meta>" : "") + pageKey.key;
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(accelerator.c_str(), &key, &mods);
    return reservedActionFor(application, key, mods);
}

// How long after its press a reserved key still counts as waiting for the page: the
// engine calls a page unresponsive about three seconds after an event it did not take.
constexpr gint64 kKeyWaitMicroseconds = gint64{10} * G_USEC_PER_SEC;

}  // namespace

void ReservedShortcuts::pageCancelled(const desktop::PageKey& key) {
    // The page answered the key; the shell does not carry it out a second time.
    waiting_ = {};
    GtkApplication* application = window_.application();
    if (const char* action = reservedActionFor(application, key)) {
        g_action_group_activate_action(G_ACTION_GROUP(application), action, nullptr);
    }
}

bool ReservedShortcuts::keyPressed(const GdkEventKey* event) {
    // The press came back from the page's process after the shell carried it out.
    if (carriedOut_ != 0 && event->time == carriedOut_) {
        return true;
    }
    // The press came back unused: the menu's accelerator carries it out as usual.
    if (waiting_.action != nullptr && event->time == waiting_.time) {
        waiting_ = {};
        return false;
    }
    GtkApplication* application = window_.application();
    const char* action =
        reservedActionFor(application, event->keyval, static_cast<GdkModifierType>(event->state));
    if (action == nullptr) {
        return false;
    }
    // A page that does not answer would never see the key nor hand it back.
    if (!webkit_web_view_get_is_web_process_responsive(window_.webView())) {
        g_action_group_activate_action(G_ACTION_GROUP(application), action, nullptr);
        return true;
    }
    waiting_ = {.action = action, .time = event->time, .pressedAt = g_get_monotonic_time()};
    return false;
}

void ReservedShortcuts::carryOutWaitingKey() {
    const auto waiting = std::exchange(waiting_, {});
    if (waiting.action == nullptr ||
        g_get_monotonic_time() - waiting.pressedAt > kKeyWaitMicroseconds) {
        return;
    }
    carriedOut_ = waiting.time;
    g_action_group_activate_action(G_ACTION_GROUP(window_.application()), waiting.action, nullptr);
}

}  // namespace halvardine::platform::gtk
