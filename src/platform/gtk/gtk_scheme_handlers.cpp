#include "platform/gtk/gtk_scheme_handlers.hpp"

#include <libsoup/soup.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/main_thread.hpp"
#include "platform/gtk/gtk_ref.hpp"
#include "platform/gtk/gtk_web_view.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

// The size of a body the engine already holds in memory, when its stream can tell it
// without being read.
std::optional<goffset> knownSize(GInputStream* stream) {
    if (!G_IS_SEEKABLE(stream) || !g_seekable_can_seek(G_SEEKABLE(stream))) {
        return std::nullopt;
    }
    GSeekable* seekable = G_SEEKABLE(stream);
    const goffset start = g_seekable_tell(seekable);
    if (!g_seekable_seek(seekable, 0, G_SEEK_END, nullptr, nullptr)) {
        return std::nullopt;
    }
    const goffset end = g_seekable_tell(seekable);
    g_seekable_seek(seekable, start, G_SEEK_SET, nullptr, nullptr);
    return end - start;
}

// Reads the body on the main thread, where the engine hands it over, but never more
// than the protocol's limit: a larger body is refused unread, or as soon as reading
// passes the limit when its size cannot be known beforehand.
desktop::RequestBody readBody(WebKitURISchemeRequest* request) {
    desktop::RequestBody body;
    // A new stream each time it is asked for, which the caller owns.
    g_autoptr(GInputStream) stream = webkit_uri_scheme_request_get_http_body(request);
    if (stream == nullptr) {
        return body;
    }
    if (const auto size = knownSize(stream)) {
        if (*size > static_cast<goffset>(desktop::kMaxBodyBytes)) {
            body.overLimit = true;
            return body;
        }
        // Read straight into the body, in one go.
        body.bytes.resize(static_cast<std::size_t>(*size));
        gsize read = 0;
        g_input_stream_read_all(stream, body.bytes.data(), body.bytes.size(), &read, nullptr,
                                nullptr);
        body.bytes.resize(read);
        return body;
    }
    std::array<std::uint8_t, 16384> chunk;  // filled by each read, so left uninitialised
    while (true) {
        const gssize read =
            g_input_stream_read(stream, chunk.data(), chunk.size(), nullptr, nullptr);
        if (read <= 0) {
            break;
        }
        if (body.bytes.size() + static_cast<std::size_t>(read) > desktop::kMaxBodyBytes) {
            body = desktop::RequestBody{.overLimit = true};
            break;
        }
        body.bytes.insert(body.bytes.end(), chunk.data(), chunk.data() + read);
    }
    return body;
}

desktop::HeaderMap readHeaders(WebKitURISchemeRequest* request) {
    desktop::HeaderMap headers;
    if (SoupMessageHeaders* soupHeaders = webkit_uri_scheme_request_get_http_headers(request)) {
        soup_message_headers_foreach(
            soupHeaders,
            +[](const char* name, const char* value, gpointer data) {
                static_cast<desktop::HeaderMap*>(data)->set(name, value);
            },
            &headers);
    }
    return headers;
}

void finish(WebKitURISchemeRequest* request, desktop::SchemeResponse response) {
    g_autoptr(GBytes) bytes = g_bytes_new(response.body.data(), response.body.size());
    g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
    g_autoptr(WebKitURISchemeResponse) reply =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
    // A null phrase makes the engine use the status's standard one; an empty one would
    // reach the page as an empty statusText.
    webkit_uri_scheme_response_set_status(
        reply, static_cast<guint>(response.status),
        response.reasonPhrase.empty() ? nullptr : response.reasonPhrase.c_str());
    g_autoptr(SoupMessageHeaders) headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
        soup_message_headers_append(headers, name.c_str(), value.c_str());
        // WebKitGTK shows the page no Content-Type for a scheme response unless it
        // is also set on the response itself, so it is set twice.
        if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
            webkit_uri_scheme_response_set_content_type(reply, value.c_str());
        }
    }
    // The response takes over the headers, and frees them: ours is given up, not shared.
    webkit_uri_scheme_response_set_http_headers(reply, g_steal_pointer(&headers));
    webkit_uri_scheme_request_finish_with_response(request, reply);
}

// Keeps a scheme request alive until it is answered, on the main thread, once. Shared
// by the copies of the answer callback; the last one lets go of the request. A request
// nobody answered (a call the gate dropped for its wrong key, or one of a web view that
// is gone) is ended as a failed load: the engine keeps an unfinished request, with its
// body, until the page goes away, and a page could pile them up. The page learns only
// that the load failed, which it is told for any request the scheme cannot serve.
struct PendingRequest {
    explicit PendingRequest(GObjectPtr<WebKitURISchemeRequest> r) : request(std::move(r)) {}
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    ~PendingRequest() {
        if (!answered && desktop::isMainThread()) {
            g_autoptr(GError) error =
                g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the request was not served");
            webkit_uri_scheme_request_finish_error(request.get(), error);
        }
    }

    void finish(desktop::SchemeResponse response) {
        answered = true;
        gtk::finish(request.get(), std::move(response));
    }

    GObjectPtr<WebKitURISchemeRequest> request;
    bool answered = false;
};

}  // namespace

void SchemeHandlers::onIpcScheme(WebKitURISchemeRequest* request, gpointer self) {
    auto& handlers = *static_cast<SchemeHandlers*>(self);
    NativeWindow* window = windowOfWebView(webkit_uri_scheme_request_get_web_view(request));
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    desktop::SchemeRequest value{
        .method = method != nullptr ? method : "GET",
        .path = path != nullptr ? path : "",
        .headers = readHeaders(request),
    };
    auto pending = std::make_shared<PendingRequest>(takeRef(request));
    handlers.sink_.schemeRequest(
        window != nullptr ? std::string_view(window->label()) : std::string_view(),
        std::move(value), [request] { return readBody(request); },
        [&loop = handlers.loop_, pending](desktop::SchemeResponse response) {
            // Most answers are given at once, on the main thread, while the engine
            // still waits in this handler.
            if (desktop::isMainThread()) {
                pending->finish(std::move(response));
                return;
            }
            loop.post([pending, response = std::move(response)]() mutable {
                pending->finish(std::move(response));
            });
        });
}

void SchemeHandlers::onAssetScheme(WebKitURISchemeRequest* request, gpointer self) {
    auto& handlers = *static_cast<SchemeHandlers*>(self);
    NativeWindow* window = windowOfWebView(webkit_uri_scheme_request_get_web_view(request));
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    finish(request, handlers.sink_.assetRequest(window != nullptr ? window->label() : "",
                                                uri != nullptr ? uri : ""));
}

void SchemeHandlers::registerOn(WebKitWebContext* context) {
    webkit_web_context_register_uri_scheme(context, "ipc", onIpcScheme, this, nullptr);
    webkit_web_context_register_uri_scheme(context, "shell", onAssetScheme, this, nullptr);
    // An HTTPS page may only fetch from schemes registered as secure: anything else is
    // blocked as mixed content before the handler runs, and the page's calls would all
    // fall back to the message handler. Both schemes answer with the access-control
    // headers, so the engine is told to honour them too.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    for (const char* scheme : {"ipc", "shell"}) {
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    }
}

}  // namespace halvardine::platform::gtk
