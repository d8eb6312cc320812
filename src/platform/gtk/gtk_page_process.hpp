#pragma once

namespace halvardine::platform::gtk {

struct NativeWindow;

// Reports the end of the web view's page process, and whether it answers, to the shell.
void connectPageProcess(NativeWindow& window);

// The prompt about a page that does not answer: a dialog on the window with "Wait" and
// "Reload", which the keyboard and screen readers reach like any other dialog.
void showPrompt(NativeWindow& window);
// Takes the prompt away without an answer; nothing when none shows.
void hidePrompt(NativeWindow& window);

}  // namespace halvardine::platform::gtk
