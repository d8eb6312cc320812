#include "platform/gtk/gtk_load_failures.hpp"

#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

using desktop::LoadFailureCause;

desktop::CertificateProblems problemsOf(GTlsCertificateFlags flags) {
    return {
        .unknownAuthority = (flags & G_TLS_CERTIFICATE_UNKNOWN_CA) != 0,
        .wrongHost = (flags & G_TLS_CERTIFICATE_BAD_IDENTITY) != 0,
        .expired = (flags & G_TLS_CERTIFICATE_EXPIRED) != 0,
        .notYetValid = (flags & G_TLS_CERTIFICATE_NOT_ACTIVATED) != 0,
        .revoked = (flags & G_TLS_CERTIFICATE_REVOKED) != 0,
        .insecure = (flags & G_TLS_CERTIFICATE_INSECURE) != 0,
    };
}

LoadFailureCause causeOf(const GError* error) {
    if (error == nullptr) {
        return LoadFailureCause::Other;
    }
    if (error->domain == WEBKIT_NETWORK_ERROR) {
        switch (error->code) {
            case WEBKIT_NETWORK_ERROR_CANCELLED:
                return LoadFailureCause::Cancelled;
            case WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL:
                return LoadFailureCause::UnsupportedScheme;
            default:
                return LoadFailureCause::ConnectionFailed;
        }
    }
    if (error->domain == WEBKIT_POLICY_ERROR) {
        return error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE
                   ? LoadFailureCause::Interrupted
                   : LoadFailureCause::UnsupportedScheme;
    }
    if (error->domain == G_RESOLVER_ERROR) {
        return LoadFailureCause::HostNotFound;
    }
    if (error->domain == G_TLS_ERROR) {
        // A connection reset during the handshake comes as a TLS error too ("peer failed
        // to perform TLS handshake"); only a refused certificate is about security.
        return error->code == G_TLS_ERROR_BAD_CERTIFICATE ? LoadFailureCause::Certificate
                                                          : LoadFailureCause::ConnectionFailed;
    }
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            // A load given up on its way, in the middle of a TLS handshake for one, comes
            // as GIO's own cancellation rather than the engine's; nothing failed to answer.
            case G_IO_ERROR_CANCELLED:
                return LoadFailureCause::Cancelled;
            case G_IO_ERROR_TIMED_OUT:
                return LoadFailureCause::TimedOut;
            case G_IO_ERROR_CONNECTION_REFUSED:
            case G_IO_ERROR_HOST_UNREACHABLE:
            case G_IO_ERROR_NETWORK_UNREACHABLE:
                return LoadFailureCause::ConnectionRefused;
            default:
                return LoadFailureCause::ConnectionFailed;
        }
    }
    return LoadFailureCause::Other;
}

// Returning TRUE keeps the engine's own error page out: the shell decides what shows.
gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error,
                      NativeWindow* window) {
    window->sink().loadFailed(
        window->label(), desktop::LoadFailure{.address = failingUri != nullptr ? failingUri : "",
                                              .cause = causeOf(error)});
    return TRUE;
}

// The certificate is refused whatever the page or the user would like: the web context
// fails loads with TLS errors and nothing here ever allows a certificate.
gboolean onLoadFailedWithTlsErrors(WebKitWebView*, gchar* failingUri, GTlsCertificate*,
                                   GTlsCertificateFlags errors, NativeWindow* window) {
    window->sink().loadFailed(
        window->label(), desktop::LoadFailure{.address = failingUri != nullptr ? failingUri : "",
                                              .cause = LoadFailureCause::Certificate,
                                              .certificate = problemsOf(errors)});
    return TRUE;
}

}  // namespace

void connectLoadFailures(NativeWindow& window) {
    g_signal_connect(window.webView(), "load-failed", G_CALLBACK(onLoadFailed), &window);
    g_signal_connect(window.webView(), "load-failed-with-tls-errors",
                     G_CALLBACK(onLoadFailedWithTlsErrors), &window);
}

bool allowDocumentResponse(NativeWindow& window, WebKitResponsePolicyDecision* decision) {
    if (!webkit_response_policy_decision_is_main_frame_main_resource(decision)) {
        return true;
    }
    WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
    const char* uri = webkit_uri_response_get_uri(response);
    return window.sink().documentResponse(
               window.label(), uri != nullptr ? uri : "",
               static_cast<int>(webkit_uri_response_get_status_code(response))) ==
           desktop::PolicyDecision::Allow;
}

}  // namespace halvardine::platform::gtk
