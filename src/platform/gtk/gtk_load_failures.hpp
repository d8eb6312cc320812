#pragma once

#include <webkit2/webkit2.h>

namespace halvardine::platform::gtk {

class NativeWindow;

// Failed loads of a window's web view go to the shell, which keeps the page that is
// showing or puts its own offline page in its place: the engine's one-line error text
// never replaces the app. Server errors for the main frame's document are put to the
// shell before they are shown.
void connectLoadFailures(NativeWindow& window);

// Whether the shell lets a main-frame response through (called from the response decision).
bool allowDocumentResponse(NativeWindow& window, WebKitResponsePolicyDecision* decision);

}  // namespace halvardine::platform::gtk
