/*
 * Puts what WebKit asks about a page into the shell's terms, gets a verdict and writes it back to
 * the engine's object. Navigations, responses and script dialogs are settled before the signal
 * handler returns, while a permission's answer may come later through a callback. Handlers return
 * TRUE to claim a signal, which keeps the engine's default from running as well.
 */
#include "platform/gtk/gtk_web_view_decisions.hpp"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <variant>

#include "desktop/backend_decisions.hpp"
#include "platform/gtk/gtk_load_failures.hpp"
#include "platform/gtk/gtk_page_escape.hpp"
#include "platform/gtk/gtk_ref.hpp"
#include "platform/gtk/gtk_web_view.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

// Only Allow lets the engine go on; with any other verdict the navigation or response is dropped.
void applyDecision(WebKitPolicyDecision* decision, desktop::PolicyDecision verdict) {
    if (verdict == desktop::PolicyDecision::Allow) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
}

desktop::ScriptDialogKind dialogKind(WebKitScriptDialog* dialog) {
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            return desktop::ScriptDialogKind::Confirm;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            return desktop::ScriptDialogKind::Prompt;
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            return desktop::ScriptDialogKind::BeforeUnloadConfirm;
        // Also the fallback: a dialog type not named above is answered as an alert.
        default:
            return desktop::ScriptDialogKind::Alert;
    }
}

// Returning TRUE without a panel: the answer set here is what the page gets.
gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, NativeWindow*) {
    const auto answer = desktop::answerScriptDialog(dialogKind(dialog));
    if (const auto* confirm = std::get_if<desktop::AnswerConfirm>(&answer)) {
        webkit_script_dialog_confirm_set_confirmed(dialog, confirm->confirmed);
    } else if (const auto* prompt = std::get_if<desktop::AnswerPrompt>(&answer)) {
        // With no text nothing is set and prompt() gives the page null, as if cancelled; an empty
        // text is still an answer and gives an empty string.
        if (prompt->text) {
            webkit_script_dialog_prompt_set_text(dialog, prompt->text->c_str());
        }
    }
    return TRUE;
}

// A response without HTTP headers, or without this one, is no attachment. Only the first 10
// characters are compared, in any case, as parameters may follow: "Attachment; filename=a.pdf"
// counts, "inline; filename=a.pdf" does not.
bool isAttachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    if (headers == nullptr) {
        return false;
    }
    const char* disposition = soup_message_headers_get_one(headers, "Content-Disposition");
    return disposition != nullptr && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, NativeWindow* window) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
            // Both decision types carry a navigation action, so one cast serves them and only the
            // kind tells the shell which it was.
            WebKitNavigationAction* action =
                webkit_navigation_policy_decision_get_navigation_action(
                    WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            WebKitURIRequest* request = webkit_navigation_action_get_request(action);
            const char* uri = webkit_uri_request_get_uri(request);
            applyDecision(decision,
                          desktop::decideNavigation(desktop::NavigationRequest{
                              .address = uri != nullptr ? uri : "",
                              .kind = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION
                                          ? desktop::NavigationKind::NewWindow
                                          : desktop::NavigationKind::SameView,
                          }));
            return TRUE;
        }
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
            auto* responseDecision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            // This check comes first: a document it refuses is dropped here, and decideResponse is
            // not asked.
            if (!allowDocumentResponse(*window, responseDecision)) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
            WebKitURIResponse* response =
                webkit_response_policy_decision_get_response(responseDecision);
            applyDecision(decision, desktop::decideResponse(desktop::ResponseFacts{
                                        .canShowMimeType =
                                            webkit_response_policy_decision_is_mime_type_supported(
                                                responseDecision) != FALSE,
                                        .isAttachment = isAttachment(response),
                                        .downloadsWhatItCannotShow = true,
                                    }));
            return TRUE;
        }
    }
    // A decision type not handled above is left to the engine's default.
    return FALSE;
}

// Returning TRUE keeps the engine's print dialog from opening; nothing is printed.
gboolean onPrint(WebKitWebView*, WebKitPrintOperation*, NativeWindow* window) {
    // TRUE comes out for Cancel only; any other verdict would let the engine go on printing.
    return window->sink().printRequested(window->label()) == desktop::PolicyDecision::Cancel;
}

// A request of none of these three types, such as one for geolocation, becomes Other, so the shell
// still gets to answer it.
desktop::PermissionKind permissionKind(WebKitPermissionRequest* request) {
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        return desktop::PermissionKind::MediaCapture;
    }
    if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        return desktop::PermissionKind::MediaDeviceInfo;
    }
    if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) {
        return desktop::PermissionKind::PointerLock;
    }
    return desktop::PermissionKind::Other;
}

// Every request is put to the shell, which may answer once it has looked at the page's
// documents: the request is held until then. The engine's own answer to a request nobody
// handles would lock the pointer for any page.
gboolean onPermissionRequest(WebKitWebView* webView, WebKitPermissionRequest* request,
                             NativeWindow* window) {
    const desktop::PermissionKind kind = permissionKind(request);
    struct Held {
        GObjectPtr<WebKitPermissionRequest> request;
        GObjectPtr<WebKitWebView> webView;
    };
    // The callback keeps the request and the web view but not the window, which may be deleted
    // before the answer comes. Copies of the callback share this one pair of references.
    auto held = std::make_shared<Held>(Held{takeRef(request), takeRef(webView)});
    window->sink().permissionRequested(
        window->label(), kind, [held, kind](desktop::PermissionDecision decision) {
            if (decision == desktop::PermissionDecision::Deny) {
                webkit_permission_request_deny(held->request.get());
                return;
            }
            webkit_permission_request_allow(held->request.get());
            // The window may have gone while the shell looked at the page.
            NativeWindow* current = windowOfWebView(held->webView.get());
            // The window is looked up afresh, and is null once detached. Only a granted pointer
            // lock is passed on, since PageEscape deals with the Escape that ends it.
            if (kind == desktop::PermissionKind::PointerLock && current != nullptr) {
                current->pageEscape().pointerLockGranted();
            }
        });
    return TRUE;
}

}  // namespace

// The web view must exist by now, and AddressHandoff must have connected first: handlers run in
// the order of connection, and a TRUE from one of these stops the later ones. Passing the window
// as the data lets NativeWindow::detach() disconnect them all.
void connectWebViewDecisions(NativeWindow& window) {
    g_signal_connect(window.webView(), "script-dialog", G_CALLBACK(onScriptDialog), &window);
    g_signal_connect(window.webView(), "decide-policy", G_CALLBACK(onDecidePolicy), &window);
    g_signal_connect(window.webView(), "permission-request", G_CALLBACK(onPermissionRequest),
                     &window);
    g_signal_connect(window.webView(), "print", G_CALLBACK(onPrint), &window);
}

}  // namespace halvardine::platform::gtk
