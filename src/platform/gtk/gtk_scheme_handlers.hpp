#pragma once

#include <webkit2/webkit2.h>

namespace halvardine::platform::gtk {

class Backend;

// Registers the "ipc" scheme, which carries page calls to the shell, and the shell's
// page-asset scheme on a web context, with the security properties both need.
void registerSchemes(Backend& backend, WebKitWebContext* context);

}  // namespace halvardine::platform::gtk
