#include "platform/gtk/gtk_user_scripts.hpp"

namespace halvardine::platform::gtk {

void addUserScript(WebKitUserContentManager* manager, std::string_view source, const char* world,
                   ScriptFrames frames) {
    const std::string text(source);
    const WebKitUserContentInjectedFrames injected = frames == ScriptFrames::AllFrames
                                                         ? WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES
                                                         : WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
    g_autoptr(WebKitUserScript) script =
        world == nullptr
            ? webkit_user_script_new(text.c_str(), injected,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(text.c_str(), injected,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
}

std::optional<std::string> postedText(WebKitJavascriptResult* result) {
    // The GTK 3 API hands script messages without a reply over as a
    // WebKitJavascriptResult, deprecated in favour of the JSCValue it wraps; the signal
    // offers nothing else until the GTK 4 API.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return postedText(value);
}

std::optional<std::string> postedText(JSCValue* value) {
    if (!jsc_value_is_string(value)) {
        return std::nullopt;
    }
    g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(value);
    gsize length = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
    // GLib keeps no data at all for empty bytes.
    if (length == 0) {
        return std::string();
    }
    if (data == nullptr || !g_utf8_validate_len(data, length, nullptr)) {
        return std::nullopt;
    }
    return std::string(data, length);
}

}  // namespace halvardine::platform::gtk
