// A plain GTK web view answering page-to-native round trips with no shell logic:
// an "ipc" scheme that answers every POST and an "ipc" message handler that
// answers every message with a small callback call. It loads the page named on
// its command line and exits when that page posts "done".
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr char kRefusedBody[] = "\"refused\"";

void answerScheme(WebKitURISchemeRequest* request, gpointer) {
    GInputStream* body =
        g_memory_input_stream_new_from_data(kRefusedBody, std::strlen(kRefusedBody), nullptr);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(body, static_cast<gint64>(std::strlen(kRefusedBody)));
    webkit_uri_scheme_response_set_status(response, 200, "OK");
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
    // The response owns the headers from here on.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(body);
}

void answerMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* view = static_cast<WebKitWebView*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (jsc_value_is_string(value)) {
        gchar* text = jsc_value_to_string(value);
        const bool done = std::strncmp(text, "done", 4) == 0;
        if (done) {
            std::printf("%s\n", text);
            std::fflush(stdout);
            g_free(text);
            gtk_main_quit();
            return;
        }
        g_free(text);
    }
    static constexpr char kCallback[] = "window.__bareCallback()";
    webkit_web_view_evaluate_javascript(view, kCallback, -1, nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bare_round_trip PAGE_URL\n");
        return 2;
    }
    WebKitWebContext* context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(context, "ipc", answerScheme, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(
        webkit_web_context_get_security_manager(context), "ipc");

    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(manager);
    g_signal_connect(manager, "script-message-received::ipc", G_CALLBACK(answerMessage), view);
    webkit_user_content_manager_register_script_message_handler(manager, "ipc");
    g_object_unref(manager);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
