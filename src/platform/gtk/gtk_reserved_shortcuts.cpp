#include "platform/gtk/gtk_reserved_shortcuts.hpp"

#include <string>
#include <utility>

#include "desktop/menu.hpp"
#include "gtk_scripts.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/gtk_user_scripts.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

constexpr const char* kHandlerName = "cancelledKey";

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

const char* reservedActionFor(GtkApplication* application, const char* accelerator) {
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(accelerator, &key, &mods);
    return reservedActionFor(application, key, mods);
}

// How long after its press a reserved key still counts as waiting for the page: the
// engine calls a page unresponsive about three seconds after an event it did not take.
constexpr gint64 kKeyWaitMicroseconds = gint64{10} * G_USEC_PER_SEC;

void onCancelledKey(WebKitUserContentManager*, WebKitJavascriptResult* result,
                    NativeWindow* window) {
    const auto accelerator = postedText(result);
    if (!accelerator) {
        return;
    }
    // The page answered the key; the shell does not carry it out a second time.
    window->reservedKey = {};
    GtkApplication* application = window->backend.application();
    if (const char* action = reservedActionFor(application, accelerator->c_str())) {
        g_action_group_activate_action(G_ACTION_GROUP(application), action, nullptr);
    }
}

}  // namespace

bool reservedKeyPressed(NativeWindow& window, const GdkEventKey* event) {
    // The press came back from the page's process after the shell carried it out.
    if (window.reservedKeyCarriedOut != 0 && event->time == window.reservedKeyCarriedOut) {
        return true;
    }
    // The press came back unused: the menu's accelerator carries it out as usual.
    if (window.reservedKey.action != nullptr && event->time == window.reservedKey.time) {
        window.reservedKey = {};
        return false;
    }
    GtkApplication* application = window.backend.application();
    const char* action =
        reservedActionFor(application, event->keyval, static_cast<GdkModifierType>(event->state));
    if (action == nullptr) {
        return false;
    }
    // A page that does not answer would never see the key nor hand it back.
    if (!webkit_web_view_get_is_web_process_responsive(window.webView)) {
        g_action_group_activate_action(G_ACTION_GROUP(application), action, nullptr);
        return true;
    }
    window.reservedKey = {
        .action = action, .time = event->time, .pressedAt = g_get_monotonic_time()};
    return false;
}

void carryOutWaitingReservedKey(NativeWindow& window) {
    const auto waiting = std::exchange(window.reservedKey, {});
    if (waiting.action == nullptr ||
        g_get_monotonic_time() - waiting.pressedAt > kKeyWaitMicroseconds) {
        return;
    }
    window.reservedKeyCarriedOut = waiting.time;
    g_action_group_activate_action(G_ACTION_GROUP(window.backend.application()), waiting.action,
                                   nullptr);
}

void watchCancelledKeys(NativeWindow& window, WebKitUserContentManager* manager,
                        const char* world) {
    const std::string signal = std::string("script-message-received::") + kHandlerName;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(onCancelledKey), &window);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandlerName,
                                                                         world);
    addUserScript(manager, scripts::kCancelledKeysJs, world);
}

}  // namespace halvardine::platform::gtk
