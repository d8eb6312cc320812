#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/built_in_settings.hpp"
#include "bridge/message_protocol.hpp"
#include "bridge/scheme_protocol.hpp"
#include "bridge/scripts/page_scripts.hpp"

// Every value a backend reports to the shell through EventSink, and the few the shell
// answers its questions with. A backend reads them off its toolkit's signals as they are,
// and decides nothing about them: what they mean is the shell's to work out.
namespace halvardine::desktop {

// The page's requests and messages.

// A request on the "ipc" scheme, with its headers; its body is read apart, when the shell
// asks for it, and never more than kMaxBodyBytes of it.
using bridge::HeaderMap;
using bridge::kMaxBodyBytes;
using bridge::RequestBody;
using bridge::SchemeRequest;
using bridge::SchemeResponse;
using bridge::ScriptMessage;

// Answers one script message with a text. Callable on the main thread only; a copy
// may be let go of on any thread.
using MessageReply = std::function<void(std::string)>;

// A press or release of the mouse's back or forward button, as the page's
// side-button script takes it.
using bridge::scripts::SideButton;
using bridge::scripts::SideButtonAction;
using bridge::scripts::SideButtonEvent;

// A navigation of the main frame committed (Started) or finished loading.
enum class PageLoadEvent { Started, Finished };

// The shell's answer to a navigation, a response or a download: go ahead or stop it.
enum class PolicyDecision { Allow, Cancel };

// What a page asks the web view's permission for.
enum class PermissionKind {
    // Camera, microphone or screen capture (GTK: WebKitUserMediaPermissionRequest).
    MediaCapture,
    // The names of the capture devices (GTK: WebKitDeviceInfoPermissionRequest).
    MediaDeviceInfo,
    // Holding the pointer inside the page (GTK: WebKitPointerLockPermissionRequest).
    PointerLock,
    // Location, notifications and the rest.
    Other,
};

// The shell's answer to a permission request.
enum class PermissionDecision { Grant, Deny };

// Why a load failed before it committed, as the backend reads it off the engine's error.
enum class LoadFailureCause {
    // Stopped, or replaced by another load: nothing went wrong.
    Cancelled,
    // The shell's own response decision stopped it.
    Interrupted,
    // An address nothing in the app can show, such as mailto:.
    UnsupportedScheme,
    HostNotFound,
    // The server refused the connection, or could not be reached: no request was sent.
    ConnectionRefused,
    // Reset, closed before an answer, or another transport failure.
    ConnectionFailed,
    TimedOut,
    // The server's certificate was not accepted.
    Certificate,
    Other,
};

// What was wrong with a certificate the engine refused; several may hold at once.
struct CertificateProblems {
    bool unknownAuthority = false;
    bool wrongHost = false;
    bool expired = false;
    bool notYetValid = false;
    bool revoked = false;
    bool insecure = false;
};

struct LoadFailure {
    std::string address;
    LoadFailureCause cause = LoadFailureCause::Other;
    CertificateProblems certificate;
};

// One cookie the website data would send with a request, by the sizes of its name and
// value in bytes.
struct StoredCookie {
    std::size_t nameBytes = 0;
    std::size_t valueBytes = 0;
};

// What a button of the shell's own offline page asks the shell to do, beyond loading the
// frontend again, which the page does by itself.
enum class OfflinePageAction {
    // Remove the website data of the frontend's site, then load the frontend again.
    ClearWebsiteData,
};

// Why the page's process ended under the window.
enum class PageEndReason {
    Crashed,
    // The engine ended it for using more memory than its limit.
    ExceededMemoryLimit,
    // The shell ended it, because the user chose to reload a page that stopped answering.
    EndedByShell,
};

// What the user chose for a page that does not answer.
enum class UnresponsiveChoice { Wait, Reload };

// The window's facts.

enum class Theme { Light, Dark };

// Raw facts the backend reads from the toolkit, in logical points as the toolkit measures
// them. The outer position is the top-left corner of the window's frame, measured from the
// top-left of the screen with y growing downwards: GTK reports it that way already
// (gtk_window_get_position), so unlike a toolkit with a bottom-left origin no flip against
// the display height is needed, and the coordinates are compared and converted unchanged.

// The frame changed size (GTK: configure-event or size-allocate). The position comes along
// because resizing from the left or top edge also moves the window. It is absent where the
// windowing system keeps the windows' places from their clients (Wayland), and then no
// move is raised.
struct FrameResized {
    app::LogicalSize contentSize;
    std::optional<app::LogicalPosition> outerPosition;
    double scaleFactor = 1;
};
// The frame moved (GTK: configure-event).
struct FrameMoved {
    app::LogicalPosition outerPosition;
    double scaleFactor = 1;
};
// The window's scale factor may have changed (GTK: notify::scale-factor).
struct ScaleFactorRead {
    double scaleFactor = 1;
    app::LogicalSize contentSize;
};
// The window became or stopped being the active one (GTK: notify::is-active).
struct KeyStatusChanged {
    bool isKey = false;
};
// The desktop's light or dark preference, read again after a change notice (see
// themeFromDesktop in backend_decisions.hpp).
struct DesktopThemeRead {
    Theme theme = Theme::Light;
};
// File drags over the web view. The URIs are those of the drag's text/uri-list
// (gtk_selection_data_get_uris); x and y are the pointer inside the web view in points.
struct FileDragEntered {
    std::vector<std::string> uris;
    double x = 0;
    double y = 0;
};
struct FileDragMoved {
    double x = 0;
    double y = 0;
};
struct FileDropped {
    std::vector<std::string> uris;
    double x = 0;
    double y = 0;
};
struct FileDragLeft {};

using WindowFact =
    std::variant<FrameResized, FrameMoved, ScaleFactorRead, KeyStatusChanged, DesktopThemeRead,
                 FileDragEntered, FileDragMoved, FileDropped, FileDragLeft>;

// What the backend knows about the window when it starts watching it. Without a known
// position the first position the frame reports counts as a move.
struct WindowStart {
    double scaleFactor = 1;
    Theme theme = Theme::Light;
    std::optional<app::LogicalPosition> outerPosition;
};

}  // namespace halvardine::desktop
