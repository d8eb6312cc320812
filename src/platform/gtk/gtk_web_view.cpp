#include "platform/gtk/gtk_web_view.hpp"

#include <libsoup/soup.h>

#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "bridge/scripts/script_renderer.hpp"
#include "desktop/web_view_rules.hpp"
#include "gtk_scripts.hpp"
#include "platform/gtk/gtk_backend.hpp"
#include "platform/gtk/gtk_load_failures.hpp"
#include "platform/gtk/gtk_reserved_shortcuts.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

// The script world in which the native message handler is registered. Only the
// shell's relay script runs there, and only in the top frame.
constexpr const char* kShellWorld = "halvardine-shell";
// The web view's window, found again for every call the page makes: kept under a
// quark, which spares looking the name up each time.
GQuark windowKey() {
    static const GQuark key = g_quark_from_static_string("halvardine-window");
    return key;
}

void addUserScript(WebKitUserContentManager* manager, std::string_view source,
                   const char* world = nullptr) {
    const std::string text(source);
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

void applyDecision(WebKitPolicyDecision* decision, desktop::PolicyDecision verdict) {
    if (verdict == desktop::PolicyDecision::Allow) {
        webkit_policy_decision_use(decision);
    } else {
        webkit_policy_decision_ignore(decision);
    }
}

// --- The message handler --------------------------------------------------------------------

void onScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                     GtkWindowHandle* window) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    G_GNUC_END_IGNORE_DEPRECATIONS
    // The relay posts one text; anything else did not come from it.
    if (!jsc_value_is_string(value)) {
        return;
    }
    gsize length = 0;
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
    if (data != nullptr && g_utf8_validate_len(data, length, nullptr)) {
        if (auto message = bridge::readRelayedMessage(std::string_view(data, length))) {
            window->backend.sink().scriptMessage(window->label, std::move(*message));
        }
    }
    g_bytes_unref(bytes);
}

// --- What the page may do -------------------------------------------------------------------

void onLoadChanged(WebKitWebView* webView, WebKitLoadEvent event, GtkWindowHandle* window) {
    const char* uri = webkit_web_view_get_uri(webView);
    if (event == WEBKIT_LOAD_COMMITTED) {
        window->backend.sink().pageLoad(window->label, desktop::PageLoadEvent::Started,
                                        uri ? uri : "");
    } else if (event == WEBKIT_LOAD_FINISHED) {
        window->backend.sink().pageLoad(window->label, desktop::PageLoadEvent::Finished,
                                        uri ? uri : "");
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
        default:
            return desktop::ScriptDialogKind::Alert;
    }
}

// Returning TRUE without a panel: the answer set here is what the page gets.
gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, GtkWindowHandle*) {
    const auto answer = desktop::answerScriptDialog(dialogKind(dialog));
    if (const auto* confirm = std::get_if<desktop::AnswerConfirm>(&answer)) {
        webkit_script_dialog_confirm_set_confirmed(dialog, confirm->confirmed);
    } else if (const auto* prompt = std::get_if<desktop::AnswerPrompt>(&answer)) {
        if (prompt->text) {
            webkit_script_dialog_prompt_set_text(dialog, prompt->text->c_str());
        }
    }
    return TRUE;
}

bool isAttachment(WebKitURIResponse* response) {
    SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response);
    if (headers == nullptr) {
        return false;
    }
    const char* disposition = soup_message_headers_get_one(headers, "Content-Disposition");
    return disposition != nullptr && g_ascii_strncasecmp(disposition, "attachment", 10) == 0;
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, GtkWindowHandle* window) {
    switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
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
    return FALSE;
}

gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request,
                             GtkWindowHandle* window) {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) &&
        !WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
        return FALSE;  // the engine's default: denied
    }
    // The request names no origin, and webkit_web_view_get_uri already names the next
    // page once a load starts: the shell judges the committed page instead.
    if (window->backend.sink().mediaCaptureAllowed(window->label)) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

// WebKitGTK takes the mouse's back and forward buttons (X11 buttons 8 and 9) for a
// primary click and follows links with them, so the shell swallows them and lets
// the page see its own synthetic events instead.
gboolean onButton(WebKitWebView*, GdkEventButton* event, GtkWindowHandle* window) {
    if (event->button != 8 && event->button != 9) {
        return FALSE;
    }
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) {
        return TRUE;  // double and triple presses arrive as extra events; one is enough
    }
    const guint state = event->state;
    unsigned buttons = 0;
    if (state & GDK_BUTTON1_MASK)
        buttons |= 1;
    if (state & GDK_BUTTON3_MASK)
        buttons |= 2;
    if (state & GDK_BUTTON2_MASK)
        buttons |= 4;
    window->backend.sink().sideButton(
        window->label,
        desktop::SideButtonEvent{
            .action = event->type == GDK_BUTTON_PRESS ? bridge::scripts::SideButtonAction::Press
                                                      : bridge::scripts::SideButtonAction::Release,
            .button = event->button == 8 ? bridge::scripts::SideButton::Back
                                         : bridge::scripts::SideButton::Forward,
            .x = event->x,
            .y = event->y,
            .buttons = static_cast<std::uint16_t>(buttons),
            .clickCount = 1,
            .ctrlKey = (state & GDK_CONTROL_MASK) != 0,
            .metaKey = (state & GDK_SUPER_MASK) != 0,
            .shiftKey = (state & GDK_SHIFT_MASK) != 0,
            .altKey = (state & GDK_MOD1_MASK) != 0,
        });
    return TRUE;
}

}  // namespace

GtkWindowHandle* windowOfWebView(WebKitWebView* webView) {
    if (webView == nullptr) {
        return nullptr;
    }
    return static_cast<GtkWindowHandle*>(g_object_get_qdata(G_OBJECT(webView), windowKey()));
}

WebKitWebView* createWebView(GtkWindowHandle& window, const desktop::WindowSetup& setup) {
    GtkBackend& backend = window.backend;
    const app::WindowSettings& settings = setup.settings;
    WebKitWebContext* context = backend.webContext();

    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    g_signal_connect(manager, "script-message-received::ipc", G_CALLBACK(onScriptMessage), &window);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, "ipc",
                                                                         kShellWorld);
    addUserScript(manager,
                  bridge::scripts::render(scripts::kMessageRelayJs,
                                          {bridge::scripts::value("invoke_key", setup.invokeKey)}),
                  kShellWorld);
    watchCancelledKeys(window, manager, kShellWorld);
    addUserScript(manager, scripts::kMessagePortJs);
    for (const std::string& script : setup.userScripts) {
        addUserScript(manager, script);
    }

    auto* webView = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                                 "user-content-manager", manager, nullptr));
    g_object_unref(manager);
    g_object_set_qdata(G_OBJECT(webView), windowKey(), &window);

    WebKitSettings* webSettings = webkit_web_view_get_settings(webView);
    webkit_settings_set_enable_javascript(webSettings, !settings.javascriptDisabled);
    webkit_settings_set_javascript_can_open_windows_automatically(webSettings, FALSE);
    webkit_settings_set_enable_developer_extras(webSettings, settings.devtools.value_or(false));
    webkit_settings_set_enable_media_stream(webSettings, TRUE);
    webkit_settings_set_enable_mock_capture_devices(webSettings, backend.mockCaptureDevices());
    if (settings.userAgent) {
        webkit_settings_set_user_agent(webSettings, settings.userAgent->c_str());
    }

    g_signal_connect(webView, "load-changed", G_CALLBACK(onLoadChanged), &window);
    window.webView = webView;
    connectLoadFailures(window);
    g_signal_connect(webView, "script-dialog", G_CALLBACK(onScriptDialog), &window);
    g_signal_connect(webView, "decide-policy", G_CALLBACK(onDecidePolicy), &window);
    g_signal_connect(webView, "permission-request", G_CALLBACK(onPermissionRequest), &window);
    g_signal_connect(webView, "button-press-event", G_CALLBACK(onButton), &window);
    g_signal_connect(webView, "button-release-event", G_CALLBACK(onButton), &window);
    return webView;
}

void detachWebView(GtkWindowHandle& window) {
    if (window.webView != nullptr) {
        g_object_set_qdata(G_OBJECT(window.webView), windowKey(), nullptr);
        WebKitUserContentManager* manager =
            webkit_web_view_get_user_content_manager(window.webView);
        g_signal_handlers_disconnect_by_data(manager, &window);
    }
}

namespace {

void report(GtkWindowHandle& window, const desktop::WindowFact& fact) {
    window.backend.sink().windowFact(window.label, fact);
}

// Where the window's frame is, when the windowing system says. A Wayland compositor
// tells no client where its windows are (GTK answers 0, 0 there), so on Wayland the
// position is unknown and no move is reported at all rather than a made-up one.
std::optional<app::LogicalPosition> outerPosition(GtkWindowHandle& window) {
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(gtk_widget_get_display(window.window))) {
        return std::nullopt;
    }
#endif
    int x = 0;
    int y = 0;
    gtk_window_get_position(GTK_WINDOW(window.window), &x, &y);
    return app::LogicalPosition{static_cast<double>(x), static_cast<double>(y)};
}

double scaleOf(GtkWindowHandle& window) {
    return static_cast<double>(gtk_widget_get_scale_factor(window.window));
}

// The web view's allocation is the content size, so its changes are the resizes.
void onContentAllocated(GtkWidget*, GdkRectangle* allocation, GtkWindowHandle* window) {
    if (allocation->width == window->lastContentWidth &&
        allocation->height == window->lastContentHeight) {
        return;
    }
    window->lastContentWidth = allocation->width;
    window->lastContentHeight = allocation->height;
    report(*window, desktop::FrameResized{
                        .contentSize = {static_cast<double>(allocation->width),
                                        static_cast<double>(allocation->height)},
                        .outerPosition = outerPosition(*window),
                        .scaleFactor = scaleOf(*window),
                    });
}

void reportPosition(GtkWindowHandle& window) {
    if (const auto position = outerPosition(window)) {
        report(window,
               desktop::FrameMoved{.outerPosition = *position, .scaleFactor = scaleOf(window)});
    }
}

gboolean onMapped(GtkWidget*, GdkEvent*, GtkWindowHandle* window) {
    window->placed = true;
    reportPosition(*window);
    return FALSE;
}

// The layout has yet to give the content the frame's latest size: its resize report is
// still to come, and it carries the position.
bool layoutBehindFrame(GtkWindowHandle& window) {
    return gtk_widget_get_allocated_width(window.window) != window.lastFrameWidth ||
           gtk_widget_get_allocated_height(window.window) != window.lastFrameHeight;
}

// Reports where the frame is now, unless events GTK has yet to handle are waiting, and
// tells whether it is done. The position comes from the X server, which is ahead of the
// events handled so far; X sends every event raised before an answer ahead of it, so a
// resize that the position already reflects is then among the waiting events, and must
// be reported before the move.
bool reportPositionUnlessEventsWait(GtkWindowHandle& window) {
    const auto position = outerPosition(window);
    if (!position) {
        return true;
    }
    if (gdk_display_has_pending(gtk_widget_get_display(window.window))) {
        return false;
    }
    report(window, desktop::FrameMoved{.outerPosition = *position, .scaleFactor = scaleOf(window)});
    return true;
}

gboolean reportSettledPosition(gpointer data) {
    auto* window = static_cast<GtkWindowHandle*>(data);
    if (!layoutBehindFrame(*window) && !reportPositionUnlessEventsWait(*window)) {
        return G_SOURCE_CONTINUE;  // again once the waiting events are handled
    }
    window->positionSource = 0;
    return G_SOURCE_REMOVE;
}

// A frame that changed size as well as place (a drag on the left or top edge) is
// reported as a resize first and the move it brings second. The window manager tells
// the new frame before GTK lays the content out, and may tell the new place once more
// on its own, so while a resize is under way positions wait for an idle moment: by then
// either the layout's resize report has carried the position, or the layout is still
// behind and its report will.
gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, GtkWindowHandle* window) {
    const bool resized =
        event->width != window->lastFrameWidth || event->height != window->lastFrameHeight;
    window->lastFrameWidth = event->width;
    window->lastFrameHeight = event->height;
    if (window->placed && window->positionSource == 0 &&
        (resized || !reportPositionUnlessEventsWait(*window))) {
        // Idle priority runs after GTK's event handling and layout, which have higher ones.
        window->positionSource = g_idle_add(reportSettledPosition, window);
    }
    return FALSE;
}

void onScaleFactor(GObject*, GParamSpec*, GtkWindowHandle* window) {
    report(*window, desktop::ScaleFactorRead{
                        .scaleFactor = scaleOf(*window),
                        .contentSize = {static_cast<double>(window->lastContentWidth),
                                        static_cast<double>(window->lastContentHeight)},
                    });
}

void onActive(GObject*, GParamSpec*, GtkWindowHandle* window) {
    report(*window, desktop::KeyStatusChanged{
                        .isKey = gtk_window_is_active(GTK_WINDOW(window->window)) != 0});
}

// --- File drags: the shell takes them and the page's own drop handling never runs ---------

GdkAtom uriListTarget() {
    return gdk_atom_intern_static_string("text/uri-list");
}

bool offersUris(GdkDragContext* context) {
    for (GList* target = gdk_drag_context_list_targets(context); target != nullptr;
         target = target->next) {
        if (GDK_POINTER_TO_ATOM(target->data) == uriListTarget()) {
            return true;
        }
    }
    return false;
}

// Reports what the tracker made of a drag signal and does what it asks of the drag.
void follow(GtkWindowHandle& window, desktop::FileDragStep step, GtkWidget* widget,
            GdkDragContext* context, guint time) {
    for (const desktop::WindowFact& fact : step.facts) {
        report(window, fact);
    }
    if (step.fetchUris) {
        gtk_drag_get_data(widget, context, uriListTarget(), time);
    }
    if (step.finishDrop) {
        gtk_drag_finish(context, TRUE, FALSE, time);
    }
}

void cancelLeave(GtkWindowHandle& window) {
    if (window.drag.leaveSource != 0) {
        g_source_remove(window.drag.leaveSource);
        window.drag.leaveSource = 0;
    }
}

gboolean onDragMotion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                      GtkWindowHandle* window) {
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    // Back over the web view before the leave was settled: it never left, as far as the
    // page is told.
    cancelLeave(*window);
    follow(*window, window->drag.tracker.moved(x, y, offersUris(context)), widget, context, time);
    return TRUE;
}

// GTK raises drag-leave just before drag-drop too, so leaving is reported from the
// main loop, once it is clear that no drop followed.
gboolean reportLeave(gpointer data) {
    auto* window = static_cast<GtkWindowHandle*>(data);
    window->drag.leaveSource = 0;
    for (const desktop::WindowFact& fact : window->drag.tracker.left().facts) {
        report(*window, fact);
    }
    return G_SOURCE_REMOVE;
}

void onDragLeave(GtkWidget* widget, GdkDragContext*, guint, GtkWindowHandle* window) {
    g_signal_stop_emission_by_name(widget, "drag-leave");
    if (window->drag.leaveSource == 0) {
        window->drag.leaveSource = g_idle_add(reportLeave, window);
    }
}

gboolean onDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                    GtkWindowHandle* window) {
    follow(*window, window->drag.tracker.dropped(x, y, offersUris(context)), widget, context, time);
    return TRUE;
}

void onDragData(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                guint, guint time, GtkWindowHandle* window) {
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    std::vector<std::string> uris;
    if (gchar** list = gtk_selection_data_get_uris(data)) {
        for (gchar** uri = list; *uri != nullptr; ++uri) {
            uris.emplace_back(*uri);
        }
        g_strfreev(list);
    }
    follow(*window, window->drag.tracker.urisArrived(std::move(uris)), widget, context, time);
}

}  // namespace

void connectWindowFacts(GtkWindowHandle& window, bool takeFileDrags) {
    g_signal_connect(window.webView, "size-allocate", G_CALLBACK(onContentAllocated), &window);
    g_signal_connect(window.window, "map-event", G_CALLBACK(onMapped), &window);
    g_signal_connect(window.window, "configure-event", G_CALLBACK(onConfigure), &window);
    g_signal_connect(window.window, "notify::scale-factor", G_CALLBACK(onScaleFactor), &window);
    g_signal_connect(window.window, "notify::is-active", G_CALLBACK(onActive), &window);
    if (takeFileDrags) {
        g_signal_connect(window.webView, "drag-motion", G_CALLBACK(onDragMotion), &window);
        g_signal_connect(window.webView, "drag-leave", G_CALLBACK(onDragLeave), &window);
        g_signal_connect(window.webView, "drag-drop", G_CALLBACK(onDragDrop), &window);
        g_signal_connect(window.webView, "drag-data-received", G_CALLBACK(onDragData), &window);
    }
}

}  // namespace halvardine::platform::gtk
