#include "platform/gtk/gtk_reserved_shortcuts.hpp"

#include <string>
#include <utility>

#include "desktop/menu.hpp"
#include "gtk_scripts.hpp"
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

}  // namespace

void ReservedShortcuts::onCancelledKey(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                       ReservedShortcuts* self) {
    const auto accelerator = postedText(result);
    if (!accelerator) {
        return;
    }
    // The page answered the key; the shell does not carry it out a second time.
    self->waiting_ = {};
    GtkApplication* application = self->window_.application();
    if (const char* action = reservedActionFor(application, accelerator->c_str())) {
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

void ReservedShortcuts::watchCancelledKeys(WebKitUserContentManager* manager, const char* world) {
    manager_ = manager;
    const std::string signal = std::string("script-message-received::") + kHandlerName;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(onCancelledKey), this);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandlerName,
                                                                         world);
    addUserScript(manager, scripts::kCancelledKeysJs, world);
}

void ReservedShortcuts::detach() {
    if (manager_ != nullptr) {
        g_signal_handlers_disconnect_by_data(manager_, this);
        manager_ = nullptr;
    }
}

}  // namespace halvardine::platform::gtk
