#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "desktop/backend_events.hpp"
#include "url/url.hpp"

namespace halvardine::desktop {

// What the web view does when the page asks for more than drawing. Every function here
// decides from plain facts that the backend reads off the request; the backend applies
// the decision and keeps no rules of its own.
//
// Two behaviours need no decision and live in the backend as absences: the document title
// is never observed (the window keeps the title of its settings whatever the page sets),
// and the web view's "create" signal returns no view, so nothing ever opens a new window.

enum class NavigationKind {
    // A navigation of the page or a frame: link, form, script or redirect.
    SameView,
    // A link with a new-window target (GTK: WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION).
    NewWindow,
    // A request the web view would turn into a download.
    Download,
};

struct NavigationRequest {
    std::string_view address;
    NavigationKind kind = NavigationKind::SameView;
};

// A rule that may refuse a navigation to a parsed address. The shell registers none; the
// parameter exists so that one can be added without changing the decision's shape.
using NavigationVeto = std::function<bool(const url::Url&)>;

// Every navigation in the same view is allowed, to any origin and any scheme, and so is an
// address that does not parse. There is no download handler and no new-window rule, so
// downloads and new-window requests are cancelled.
PolicyDecision decideNavigation(const NavigationRequest& request,
                                std::span<const NavigationVeto> vetoes = {});

struct ResponseFacts {
    // GTK: webkit_response_policy_decision_is_mime_type_supported.
    bool canShowMimeType = true;
    // A Content-Disposition of "attachment": the web view would download it.
    bool isAttachment = false;
    // The web view turns a response of a type it cannot show into a download once it is let
    // through (WebKitGTK does); a web view that shows nothing for such a response does not.
    bool downloadsWhatItCannotShow = false;
};

// Responses are shown where they are, also those of a type the web view cannot show where
// it shows nothing for those; only a response that would become a download is cancelled.
PolicyDecision decideResponse(const ResponseFacts& response);

// A download that started without a decision first (GTK: a link with a download attribute
// goes straight to the web context's download-started). There is no download handler, so
// it is always cancelled.
PolicyDecision decideDownloadStarted();

enum class PermissionKind {
    // Camera, microphone or screen capture (GTK: WebKitUserMediaPermissionRequest).
    MediaCapture,
    // The list of capture devices that goes with it (GTK: WebKitDeviceInfoPermissionRequest).
    MediaDeviceInfo,
    // Location, notifications, pointer lock and the rest.
    Other,
};

enum class PermissionDecision { Grant, Deny };

// Whether an address belongs to the application's own origin.
using OriginPredicate = std::function<bool(const url::Url&)>;

// Media capture is granted only to the application's own pages. Navigation can take the
// window to any site and the desktop has no consent prompt of its own behind the web view,
// so granting every origin would hand the camera to whatever page the user followed a link
// to. The request carries no origin; pageAddress is the web view's current address
// (webkit_web_view_get_uri). Other permissions are denied, as the web view would do for a
// request nobody handles.
PermissionDecision decidePermission(PermissionKind kind, std::string_view pageAddress,
                                    const OriginPredicate& isLocalOrigin);

struct FileChooserFacts {
    // GTK: webkit_file_chooser_request_get_select_multiple.
    bool allowsMultiple = false;
    // The field asks for folders (a "webkitdirectory" input). WebKitGTK does not report
    // this, so its backend passes false.
    bool allowsFolders = false;
};

enum class ChooserAction { OpenFiles, SelectFolders };

struct FileChooserOptions {
    ChooserAction action = ChooserAction::OpenFiles;
    bool selectMultiple = false;
    // The dialog's title, where the desktop shows one.
    std::string_view title;
};

// The options of the desktop's open dialog, shown modally, for an upload field. Confirming answers
// the field with the chosen paths; cancelling, or confirming nothing, answers it with none (GTK:
// webkit_file_chooser_request_cancel).
FileChooserOptions fileChooserOptions(const FileChooserFacts& facts);

enum class ScriptDialogKind { Alert, Confirm, Prompt, BeforeUnloadConfirm };

// alert() returns at once.
struct DismissAlert {
    friend bool operator==(const DismissAlert&, const DismissAlert&) = default;
};
struct AnswerConfirm {
    bool confirmed = false;
    friend bool operator==(const AnswerConfirm&, const AnswerConfirm&) = default;
};
// An absent text makes prompt() return null.
struct AnswerPrompt {
    std::optional<std::string> text;
    friend bool operator==(const AnswerPrompt&, const AnswerPrompt&) = default;
};
using ScriptDialogAnswer = std::variant<DismissAlert, AnswerConfirm, AnswerPrompt>;

// The shell shows no dialog for the page: the backend answers the request itself (GTK:
// returns TRUE from script-dialog after applying the answer). A confirmation counts as
// cancelled and a prompt as dismissed. Leaving a page that asks before unloading goes
// ahead, since there is no panel in which the user could agree to stay.
ScriptDialogAnswer answerScriptDialog(ScriptDialogKind kind);

}  // namespace halvardine::desktop
