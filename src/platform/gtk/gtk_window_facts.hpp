#pragma once

namespace halvardine::platform::gtk {

struct NativeWindow;

// Size, position, scale and focus changes of a window, reported to the shell as window
// facts. The desktop's theme is the backend's to watch (DesktopAppearance), for every
// window, and file drags are reported apart (connectFileDrags).
void connectWindowFacts(NativeWindow& window);

}  // namespace halvardine::platform::gtk
