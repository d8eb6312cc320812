#pragma once

namespace halvardine::desktop {

// True on the process's main thread, the one that owns the event loop and every
// window, web view and menu object.
bool isMainThread();

}  // namespace halvardine::desktop
