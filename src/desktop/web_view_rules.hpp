#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "desktop/backend_events.hpp"
#include "url/url.hpp"

namespace halvardine::desktop {

// Which permissions a page may have: the shell's own rule, which it applies when a backend
// asks EventSink::permissionRequested. The decisions a backend takes on the page's other
// requests are in backend_decisions.hpp.

// Whether an address belongs to the application's own origin.
using OriginPredicate = std::function<bool(const url::Url&)>;

// Camera, microphone and screen capture, the names of the capture devices and the pointer
// lock are granted only to the application's own documents. Navigation can take the window
// to any site, the app's page may hold frames of other sites, and the desktop has no consent
// prompt of its own behind the web view, so granting more would hand the camera, or the
// pointer, to whatever the user followed a link to or the page embedded. Other permissions
// are denied, as the web view would do for a request nobody handles.
//
// The engine's request names neither the page nor the frame that asks, so the answer comes
// in two looks. The first, when the engine asks, judges the kind and the web view's
// committed page (its last committed load: the web view's current address already names
// the next page once a load starts); a denial is the answer.
PermissionDecision decidePermission(PermissionKind kind, std::string_view committedPage,
                                    const OriginPredicate& isLocalOrigin);

// The second look, after a first that granted: the request is granted only while every
// document the web view shows is of the application's origin, since any of them may be the
// one that asks, whatever its frame's allow attribute says. documentOrigins are what
// Backend::readDocumentOrigins read, the top document's first; an empty one, or none at
// all, denies.
PermissionDecision decideAmongDocuments(std::span<const std::string> documentOrigins,
                                        const OriginPredicate& isLocalOrigin);

}  // namespace halvardine::desktop
