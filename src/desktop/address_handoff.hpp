#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace halvardine::desktop {

// Mail and phone addresses (mailto: and tel:) that the user follows in the page go to the
// desktop's handler for their scheme, since a web view can show neither: the navigation
// the rules allow would otherwise end in a failed load that keeps the page and says
// nothing. Only the main frame's navigations count, and only those a real click or key
// started, at most one per user action: a page's own script opens nothing, and one click
// whose script asks for several addresses opens one. Every other scheme the web view
// cannot show goes nowhere, as before.
//
// The backend keeps one per window and tells it, in the order they come, of the user's
// presses, of every navigation asked for and of the main frame's failed loads. WebKitGTK
// does not say which frame a navigation is for, but tells of failed loads of the main
// frame only: the address is handed over when such a load fails, and the navigation asked
// for before tells whether the user started it.
class AddressHandoff {
  public:
    // The user pressed a key or a mouse button on the window: a new user action.
    void userActed();
    // A navigation of some frame to address was asked for; userGesture when a real click or
    // key started it (GTK: webkit_navigation_action_is_user_gesture).
    void navigationAsked(std::string_view address, bool userGesture);
    // The main frame's load of address failed before it committed: the address to hand to
    // the desktop, or nothing.
    std::optional<std::string> mainFrameLoadFailed(std::string_view address);

  private:
    // User actions so far, and the one the last hand-over answered.
    std::uint64_t actions_ = 0;
    std::uint64_t answered_ = 0;
    // The last navigation to a mail or phone address asked for, with the user action that
    // started it, 0 for none.
    struct Asked {
        std::string address;
        std::uint64_t action = 0;
    };
    std::optional<Asked> asked_;
};

// Whether the desktop, not the web view, opens addresses like this one: mailto: and tel:.
bool opensOnDesktop(std::string_view address);

}  // namespace halvardine::desktop
