#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "desktop/address_handoff.hpp"

namespace halvardine::platform::gtk {

class NativeWindow;

// Hands the mail and phone addresses the user follows in the page to the desktop's handler
// for their scheme, through GIO, which asks the desktop portal where one serves; the page
// stays as it is. What counts is desktop::AddressHandoff's to decide: this watches the
// user's presses, the navigations asked for and the main frame's failed loads for it.
// Made before the web view's decisions and load failures are connected, so that it sees
// their signals first and leaves them to those.
class AddressHandoff {
  public:
    explicit AddressHandoff(NativeWindow& window);
    AddressHandoff(const AddressHandoff&) = delete;
    AddressHandoff& operator=(const AddressHandoff&) = delete;

    void detach();

  private:
    static gboolean onPress(GtkWidget*, GdkEvent* event, AddressHandoff* self);
    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, AddressHandoff* self);
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError*,
                                 AddressHandoff* self);

    NativeWindow& window_;
    desktop::AddressHandoff handoff_;
    // The time of the last key press counted: the engine hands a key the page did not take
    // back to the window as the same event, which is no second action.
    guint32 lastKeyTime_ = 0;
};

}  // namespace halvardine::platform::gtk
