// The floor the shell is measured against: one GTK 3 window holding one WebKitGTK web
// view, set up the way the engine needs it and no further. It has what the app's web
// view has underneath (a sandboxed web process, website data and cookies kept on disk
// under the XDG directories, the "ipc" scheme registered as secure and CORS-enabled,
// an "ipc" message handler), answers every call on either transport with the same
// refusal the app sends, naming the command called (or, for a name over 1 KiB, the app's
// short refusal that does not repeat it), and loads the address named on
// its command line. It leaves the engine to draw the page in its own accelerated mode,
// as the app does on every screen, so that memory and frames compare like with like.
// A message is answered through the engine's reply to it, or, given
// --answer-by-script, by a script evaluated in the page. It runs until it is ended
// (SIGTERM or SIGINT) or its window is closed, and prints nothing unless
// BARE_WEB_VIEW_COUNT_METHODS is set in its environment: it then prints at exit how
// many scheme requests it answered by method, as "scheme requests: OPTIONS 0, POST 12",
// which shows whether the engine sends preflights to the scheme handler.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

namespace {

// The content size of the app's window.
constexpr int kWidth = 1100;
constexpr int kHeight = 780;

// Scheme requests answered so far, by method, when they are counted.
std::map<std::string, unsigned long> methodsSeen;
bool countMethods = false;

// What the app answers every command the benchmark page calls, on both transports, as
// JSON text. The page's command names are letters and ":|" only, which JSON writes as
// they are.
std::string refusal(std::string_view command) {
    if (command.size() > 1024) {
        return "\"command key is longer than the limit of 1024 bytes\"";
    }
    std::string text;
    text.reserve(command.size() + 32);
    text.append("\"Command ").append(command).append(" not allowed by ACL\"");
    return text;
}

// The command a message names: the page writes its "cmd" member first, as a string.
std::string_view messageCommand(std::string_view message) {
    constexpr std::string_view kCommandMember = "\"cmd\":\"";
    const std::size_t found = message.find(kCommandMember);
    if (found == std::string_view::npos) {
        return {};
    }
    const std::size_t start = found + kCommandMember.size();
    return message.substr(start, message.find('"', start) - start);
}

// An answer goes to the call's own callback, so every answer script names the id the
// page sent, as the app's do; the engine compiles a new script each time.
std::string answerScript(std::string_view message) {
    constexpr std::string_view kErrorMember = "\"error\":";
    const std::size_t found = message.find(kErrorMember);
    const std::size_t start = found == std::string_view::npos ? 0 : found + kErrorMember.size();
    const std::size_t end = message.find_first_not_of("0123456789", start);
    return "window.__bareAnswer(" + std::string(message.substr(start, end - start)) + ", " +
           refusal(messageCommand(message)) + ")";
}

// The answer's bytes, which the stream reading them frees.
GInputStream* textStream(std::string text) {
    auto* bytes = new std::string(std::move(text));
    g_autoptr(GBytes) held = g_bytes_new_with_free_func(
        bytes->data(), bytes->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
        bytes);
    return g_memory_input_stream_new_from_bytes(held);
}

// Reads what any handler of the protocol must read (the headers that carry the call's
// ids and key, and the body), and answers.
void answerScheme(WebKitURISchemeRequest* request, gpointer) {
    if (countMethods) {
        const char* method = webkit_uri_scheme_request_get_http_method(request);
        ++methodsSeen[method != nullptr ? method : "(none)"];
    }
    SoupMessageHeaders* requestHeaders = webkit_uri_scheme_request_get_http_headers(request);
    if (requestHeaders != nullptr) {
        soup_message_headers_get_one(requestHeaders, "Shell-Invoke-Key");
    }
    if (GInputStream* requestBody = webkit_uri_scheme_request_get_http_body(request)) {
        char chunk[4096];
        while (g_input_stream_read(requestBody, chunk, sizeof chunk, nullptr, nullptr) > 0) {
        }
        g_object_unref(requestBody);
    }
    // The path is the command, percent-encoded, after its leading '/'.
    const char* path = webkit_uri_scheme_request_get_path(request);
    g_autofree char* command =
        g_uri_unescape_string(path != nullptr && path[0] == '/' ? path + 1 : "", nullptr);
    std::string text = refusal(command != nullptr ? command : "");
    const auto size = static_cast<gint64>(text.size());
    GInputStream* body = textStream(std::move(text));
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, size);
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, "application/json");
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", "application/json");
    soup_message_headers_append(headers, "shell-response", "error");
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Access-Control-Expose-Headers", "Shell-Response");
    // The response owns the headers from here on.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(body);
}

// Reads the posted text, as any handler must, and answers it.
void answerMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!jsc_value_is_string(value)) {
        return;
    }
    gchar* text = jsc_value_to_string(value);
    const std::string script = answerScript(text);
    g_free(text);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(data), script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
}

// Reads the posted text, as any handler must, and answers through the message's own
// reply: the page's postMessage settles with the refusal's JSON text.
gboolean replyToMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                        gpointer) {
    if (!jsc_value_is_string(value)) {
        return FALSE;
    }
    g_autofree gchar* text = jsc_value_to_string(value);
    const std::string answerText = refusal(messageCommand(text));
    g_autoptr(GBytes) bytes = g_bytes_new_static(answerText.data(), answerText.size());
    JSCValue* answer = jsc_value_new_string_from_bytes(jsc_value_get_context(value), bytes);
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

// Website data and cookies on disk under the XDG directories, as the app keeps them.
WebKitWebsiteDataManager* createDataManager() {
    const std::string data = std::string(g_get_user_data_dir()) + "/bare-web-view";
    const std::string cache = std::string(g_get_user_cache_dir()) + "/bare-web-view";
    g_mkdir_with_parents(data.c_str(), 0700);
    g_mkdir_with_parents(cache.c_str(), 0700);
    auto* manager = WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data.c_str(),
                     "base-cache-directory", cache.c_str(), nullptr));
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager), (data + "/cookies.sqlite").c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    webkit_website_data_manager_set_tls_errors_policy(manager, WEBKIT_TLS_ERRORS_POLICY_FAIL);
    return manager;
}

WebKitWebContext* createContext() {
    WebKitWebsiteDataManager* manager = createDataManager();
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    webkit_web_context_register_uri_scheme(context, "ipc", answerScheme, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
    return context;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const bool answerByScript = argc == 3 && std::strcmp(argv[1], "--answer-by-script") == 0;
    if (argc != 2 && !answerByScript) {
        std::fprintf(stderr, "usage: bare_web_view [--answer-by-script] PAGE_URL\n");
        return 2;
    }
    const char* page = argv[argc - 1];
    WebKitWebContext* context = createContext();
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", manager, nullptr));
    if (answerByScript) {
        g_signal_connect(manager, "script-message-received::ipc", G_CALLBACK(answerMessage), view);
        webkit_user_content_manager_register_script_message_handler(manager, "ipc");
    } else {
        g_signal_connect(manager, "script-message-with-reply-received::ipc",
                         G_CALLBACK(replyToMessage), nullptr);
        webkit_user_content_manager_register_script_message_handler_with_reply(manager, "ipc",
                                                                               nullptr);
    }
    g_object_unref(manager);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    countMethods = std::getenv("BARE_WEB_VIEW_COUNT_METHODS") != nullptr;
    if (countMethods) {
        // Named even when none come, so that a count of nothing is printed too.
        methodsSeen = {{"OPTIONS", 0}, {"POST", 0}};
    }
    for (const int signal : {SIGTERM, SIGINT}) {
        g_unix_signal_add(
            signal,
            +[](gpointer) -> gboolean {
                gtk_main_quit();
                return G_SOURCE_REMOVE;
            },
            nullptr);
    }
    webkit_web_view_load_uri(view, page);
    gtk_widget_show_all(window);
    gtk_main();
    if (countMethods) {
        std::string line = "scheme requests:";
        const char* separator = " ";
        for (const auto& [method, count] : methodsSeen) {
            line.append(separator).append(method).append(" ").append(std::to_string(count));
            separator = ", ";
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    g_object_unref(context);
    return 0;
}
