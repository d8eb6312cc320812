#pragma once

#include <functional>
#include <string_view>

#include "url/url.hpp"

namespace halvardine::desktop {

// Whether a page may use the camera and microphone: the shell's own rule, which it applies
// when a backend asks EventSink::mediaCaptureAllowed. The decisions a backend takes on
// the page's other requests are in backend_decisions.hpp.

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

}  // namespace halvardine::desktop
