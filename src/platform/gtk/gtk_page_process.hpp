#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace halvardine::platform::gtk {

class NativeWindow;

// Reports the end of the web view's page process, and whether it answers, to the shell,
// and shows the prompt about a page that does not answer: a dialog on the window with
// "Wait" and "Reload", which the keyboard and screen readers reach like any other dialog.
class PageProcess {
  public:
    explicit PageProcess(NativeWindow& window);
    PageProcess(const PageProcess&) = delete;
    PageProcess& operator=(const PageProcess&) = delete;

    void showPrompt();
    // Takes the prompt away without an answer; nothing when none shows.
    void hidePrompt();

    // Takes the prompt away and stops the web view's signals from reaching the shell.
    void detach();

  private:
    static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                       PageProcess* self);
    static void onResponsiveChanged(WebKitWebView* webView, GParamSpec*, PageProcess* self);
    static void onPromptResponse(GtkDialog*, gint response, PageProcess* self);
    static void onPromptDestroyed(GtkWidget* dialog, PageProcess* self);

    NativeWindow& window_;
    // The prompt, while it shows.
    GtkWidget* prompt_ = nullptr;
};

}  // namespace halvardine::platform::gtk
