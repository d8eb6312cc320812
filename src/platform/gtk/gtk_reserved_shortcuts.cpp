#include "platform/gtk/gtk_reserved_shortcuts.hpp"

#include <string>

#include "gtk_scripts.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/gtk_user_scripts.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

constexpr const char* kHandlerName = "cancelledKey";

// The application actions whose shortcuts a page cannot take away.
constexpr const char* kReservedActions[] = {"quit", "close-window", "fullscreen"};

bool sameShortcut(guint keyA, GdkModifierType modsA, guint keyB, GdkModifierType modsB) {
    const guint relevant = gtk_accelerator_get_default_mod_mask();
    return gdk_keyval_to_lower(keyA) == gdk_keyval_to_lower(keyB) &&
           (modsA & relevant) == (modsB & relevant);
}

// The reserved action the accelerator belongs to, or nullptr.
const char* reservedActionFor(GtkApplication* application, const char* accelerator) {
    guint key = 0;
    GdkModifierType mods{};
    gtk_accelerator_parse(accelerator, &key, &mods);
    if (key == 0) {
        return nullptr;
    }
    for (const char* action : kReservedActions) {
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

void onCancelledKey(WebKitUserContentManager*, WebKitJavascriptResult* result,
                    GtkWindowHandle* window) {
    const auto accelerator = postedText(result);
    if (!accelerator) {
        return;
    }
    GtkApplication* application = window->backend.application();
    if (const char* action = reservedActionFor(application, accelerator->c_str())) {
        g_action_group_activate_action(G_ACTION_GROUP(application), action, nullptr);
    }
}

}  // namespace

void watchCancelledKeys(GtkWindowHandle& window, WebKitUserContentManager* manager,
                        const char* world) {
    const std::string signal = std::string("script-message-received::") + kHandlerName;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(onCancelledKey), &window);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandlerName,
                                                                         world);
    addUserScript(manager, scripts::kCancelledKeysJs, world);
}

}  // namespace halvardine::platform::gtk
