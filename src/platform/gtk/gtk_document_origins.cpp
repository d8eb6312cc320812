#include "platform/gtk/gtk_document_origins.hpp"

#include <memory>
#include <utility>

#include "gtk_scripts.hpp"
#include "platform/gtk/gtk_user_scripts.hpp"
#include "platform/gtk/gtk_web_view.hpp"

namespace halvardine::platform::gtk {
namespace {

using Done = std::function<void(std::optional<std::vector<std::string>>)>;

// What the script returned: an array of texts, or nothing when it returned anything else
// or did not run.
std::optional<std::vector<std::string>> originsOf(JSCValue* value) {
    if (value == nullptr || !jsc_value_is_array(value)) {
        return std::nullopt;
    }
    g_autoptr(JSCValue) length = jsc_value_object_get_property(value, "length");
    const gint32 count = jsc_value_to_int32(length);
    std::vector<std::string> origins;
    origins.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (gint32 index = 0; index < count; ++index) {
        g_autoptr(JSCValue) item =
            jsc_value_object_get_property_at_index(value, static_cast<guint>(index));
        auto origin = postedText(item);
        if (!origin) {
            return std::nullopt;
        }
        origins.push_back(std::move(*origin));
    }
    return origins;
}

void onEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<Done> done(static_cast<Done*>(data));
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    (*done)(originsOf(value));
}

}  // namespace

void readDocumentOrigins(WebKitWebView* webView, Done done) {
    // Script the shell evaluates counts as a user gesture in the top document for a moment;
    // the shell asks only once the committed page is the app's own, whose document that is.
    webkit_web_view_evaluate_javascript(webView, scripts::kDocumentOriginsJs.data(),
                                        static_cast<gssize>(scripts::kDocumentOriginsJs.size()),
                                        kShellWorld, nullptr, nullptr, onEvaluated,
                                        new Done(std::move(done)));
}

}  // namespace halvardine::platform::gtk
