#pragma once

#include <webkit2/webkit2.h>

namespace halvardine::platform::gtk {

class NativeWindow;

// Answers the page's upload fields with the desktop's own open dialog, modal to the
// window: several files when the field takes several, filtered by the field's accepted
// types, opening in the folder of the launch's last upload, else in the home folder.
// Confirming hands the chosen files to the field; cancelling hands it none.
void connectFileChooser(NativeWindow& window);

}  // namespace halvardine::platform::gtk
