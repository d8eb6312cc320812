#pragma once

namespace halvardine::platform::gtk {

class NativeWindow;

// The engine's context menu over a window's page keeps only the entries that work in the
// shell's window (desktop::keptContextMenuEntries): those that would open a new window or
// start a download, which the shell refuses, are taken out before the menu shows, and a
// menu left with nothing is not shown at all.
void connectPageContextMenu(NativeWindow& window);

}  // namespace halvardine::platform::gtk
