#pragma once

namespace halvardine::platform::gtk {

class NativeWindow;

// What the page in a window's web view may do, put to the shell's rules as the engine
// asks: where it navigates and which windows it opens, which responses it shows or
// downloads, what its script dialogs answer, whether it may use the camera and
// microphone, and that it prints nothing.
void connectWebViewDecisions(NativeWindow& window);

}  // namespace halvardine::platform::gtk
