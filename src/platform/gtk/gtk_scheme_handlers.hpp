#pragma once

#include <webkit2/webkit2.h>

#include "desktop/backend.hpp"

namespace halvardine::platform::gtk {

// The "ipc" scheme, which carries page calls to the shell, and the shell's page-asset
// scheme: the requests of every web view go to the shell, and their answers back to the
// engine on the main thread. Registered on the shared web context, which it outlives.
class SchemeHandlers {
  public:
    // Answers the shell gives on another thread reach the main thread through the loop.
    SchemeHandlers(desktop::EventSink& sink, desktop::Backend& loop) : sink_(sink), loop_(loop) {}
    SchemeHandlers(const SchemeHandlers&) = delete;
    SchemeHandlers& operator=(const SchemeHandlers&) = delete;

    // Registers both schemes on a web context, with the security properties they need.
    void registerOn(WebKitWebContext* context);

  private:
    static void onIpcScheme(WebKitURISchemeRequest* request, gpointer self);
    static void onAssetScheme(WebKitURISchemeRequest* request, gpointer self);

    desktop::EventSink& sink_;
    desktop::Backend& loop_;
};

}  // namespace halvardine::platform::gtk
