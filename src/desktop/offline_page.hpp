#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desktop/backend_events.hpp"

namespace halvardine::desktop {

// Why the frontend cannot be shown, in the words the offline page uses.
enum class OfflineReason {
    // The desktop reports no network at all.
    NoConnection,
    // The host was not found, refused or reset the connection, or did not answer in time.
    ServerUnreachable,
    // The frontend's own document was answered with a server error (5xx).
    ServiceTrouble,
    // The server's certificate was not accepted.
    NotSecure,
    // The frontend's requests are turned away while its site's cookies are larger than
    // servers accept: the page offers to clear them.
    WebsiteDataTooLarge,
};

struct OfflinePage {
    OfflineReason reason = OfflineReason::ServerUnreachable;
    // One more sentence on what went wrong, such as the certificate's problem; may be empty.
    std::string detail;
    // The address "Try Again", F5 and Ctrl+R load: the frontend's.
    std::string retryAddress;
};

// The name an offline reason goes by in diagnostics and test output.
std::string_view reasonName(OfflineReason reason);

// The shell's own page for a frontend that cannot be shown: the product's name and
// logo, what went wrong in plain words, and a "Try Again" button, or, when the website
// data has grown too large, a "Clear Website Data" button that asks the shell to clear it
// (OfflinePageAction). F5 and Ctrl+R try again on every one. It follows the desktop's
// light or dark preference and fits the window down to its minimum size.
std::string renderOfflinePage(const OfflinePage& page, std::string_view productName);

// The action a button of the offline page names in its data-shell-action attribute, as
// the backend's script posts it; nothing for any other text.
std::optional<OfflinePageAction> readOfflinePageAction(std::string_view posted);

// Why the page's process ended, in the words the stopped page uses.
enum class StoppedReason {
    // It crashed, or was ended when it stopped answering.
    Stopped,
    // The engine ended it for using more memory than its limit.
    TooMuchMemory,
};

struct StoppedPage {
    StoppedReason reason = StoppedReason::Stopped;
    // The address "Reload", F5 and Ctrl+R load.
    std::string reloadAddress;
};

// The name a stopped reason goes by in diagnostics and test output.
std::string_view reasonName(StoppedReason reason);

// The shell's own page for a page whose process ended again soon after it was reloaded:
// the same look as the offline page, what happened in plain words, and a "Reload" button.
// Nothing reloads by itself from it.
std::string renderStoppedPage(const StoppedPage& page, std::string_view productName);

}  // namespace halvardine::desktop
