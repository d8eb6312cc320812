#include "platform/gtk/gtk_reserved_shortcuts.hpp"

#include <string>

#include "gtk_scripts.hpp"
#include "platform/gtk/gtk_backend.hpp"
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
        gchar** accels = gtk_application_get_accels_for_action(application, detailed.c_str());
        bool matches = false;
        for (gchar** accel = accels; accel != nullptr && *accel != nullptr && !matches; ++accel) {
            guint reservedKey = 0;
            GdkModifierType reservedMods{};
            gtk_accelerator_parse(*accel, &reservedKey, &reservedMods);
            matches = reservedKey != 0 && sameShortcut(key, mods, reservedKey, reservedMods);
        }
        g_strfreev(accels);
        if (matches) {
            return action;
        }
    }
    return nullptr;
}

void onCancelledKey(WebKitUserContentManager*, WebKitJavascriptResult* result,
                    GtkWindowHandle* window) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!jsc_value_is_string(value)) {
        return;
    }
    gchar* accelerator = jsc_value_to_string(value);
    GtkApplication* application = window->backend.application();
    if (const char* action = reservedActionFor(application, accelerator)) {
        g_action_group_activate_action(G_ACTION_GROUP(application), action, nullptr);
    }
    g_free(accelerator);
}

}  // namespace

void watchCancelledKeys(GtkWindowHandle& window, WebKitUserContentManager* manager,
                        const char* world) {
    const std::string signal = std::string("script-message-received::") + kHandlerName;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(onCancelledKey), &window);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandlerName,
                                                                         world);
    const std::string source(scripts::kCancelledKeysJs);
    WebKitUserScript* script = webkit_user_script_new_for_world(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

}  // namespace halvardine::platform::gtk
