#pragma once

namespace halvardine::platform::gtk {

struct NativeWindow;

// File drags over a window's web view: the shell takes them, reports where they enter,
// move, leave and drop with the files they carry, and the page's own drop handling never
// runs.
void connectFileDrags(NativeWindow& window);

}  // namespace halvardine::platform::gtk
