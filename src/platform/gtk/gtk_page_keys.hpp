#pragma once

#include <webkit2/webkit2.h>

namespace halvardine::platform::gtk {

class NativeWindow;

// What the page did with the keys the user pressed, in whichever frame had the focus, as
// the shell's key script reports it once the page has seen each key. A key the page
// cancelled goes to the reserved shortcuts, which carry out Quit, Close Window and Full
// Screen all the same; a history key it let go by moves the web view one entry back or
// forward through its history, in any document, the engine's own viewers included.
class PageKeys {
  public:
    explicit PageKeys(NativeWindow& window) : window_(window) {}
    PageKeys(const PageKeys&) = delete;
    PageKeys& operator=(const PageKeys&) = delete;

    // Registers the key script in every frame, in a script world of its own, and its
    // message handler there.
    void watch(WebKitUserContentManager* manager);
    // Stops the page's reports from reaching the window.
    void detach();

  private:
    static void onPageKey(WebKitUserContentManager*, WebKitJavascriptResult* result,
                          PageKeys* self);

    NativeWindow& window_;
    WebKitUserContentManager* manager_ = nullptr;
};

}  // namespace halvardine::platform::gtk
