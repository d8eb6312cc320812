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

std::size_t postedLength(JSCValue* value) {
    // The string's own length property: the engine keeps it with the string, and reading
    // it converts nothing.
    g_autoptr(JSCValue) length = jsc_value_object_get_property(value, "length");
    const double units =
        length != nullptr && jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
    return units > 0 ? static_cast<std::size_t>(units) : 0;
}

std::optional<PostedText> PostedText::read(JSCValue* value) {
    if (!jsc_value_is_string(value)) {
        return std::nullopt;
    }
    PostedText posted(jsc_value_to_string_as_bytes(value));
    gsize length = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(posted.bytes_.get(), &length));
    // GLib keeps no data at all for empty bytes.
    if (length == 0) {
        return posted;
    }
    if (data == nullptr || !g_utf8_validate_len(data, length, nullptr)) {
        return std::nullopt;
    }
    posted.text_ = std::string_view(data, length);
    return posted;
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
    const auto posted = PostedText::read(value);
    if (!posted) {
        return std::nullopt;
    }
    return std::string(posted->text());
}

}  // namespace halvardine::platform::gtk
