#pragma once

namespace halvardine::platform::gtk {

class NativeWindow;

// The mouse's back and forward buttons over a window's web view go to the shell, which
// passes them on to the page, and never to the engine.
void connectSideButtons(NativeWindow& window);

}  // namespace halvardine::platform::gtk
