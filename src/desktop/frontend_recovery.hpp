#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "desktop/backend_events.hpp"
#include "desktop/offline_page.hpp"
#include "desktop/web_view_rules.hpp"
#include "desktop/website_data.hpp"
#include "url/url.hpp"

namespace halvardine::desktop {

// The page that is showing stays, with its state.
struct KeepPage {
    friend bool operator==(const KeepPage&, const KeepPage&) = default;
};
// The shell's offline page replaces whatever is showing.
struct ShowOfflinePage {
    OfflinePage page;
};
// The server may have turned the frontend away for the size of its site's cookies: what
// shows waits for the cookies sent to this address (Backend::readStoredCookies), which go
// to storedCookiesRead with this check's number.
struct CheckStoredCookies {
    std::string address;
    unsigned check = 0;
};
using LoadFailureAction = std::variant<KeepPage, ShowOfflinePage, CheckStoredCookies>;

// Keeps one window's page showing through failed loads. A navigation that fails before
// it commits leaves the page that is showing as it is; only when the frontend itself
// cannot be shown (at launch, while the offline page shows, or a server error for the
// frontend's own document) does the shell's offline page take the window, and from then
// on the frontend is tried again with a growing delay until it commits. Certificate
// failures are never bypassed: they end in the offline page like the others.
//
// A server that turns the frontend away (a status such as 431, or the connection closed
// before an answer) may do so because the cookies of the frontend's site have grown past
// what it accepts. Then nothing the app's page does can help, and the offline page says so
// and offers to clear the site's website data; it is never cleared without the user's
// press.
class FrontendRecovery {
  public:
    // cookieLimit: the cookie bytes past which a turned-away request is put down to them.
    explicit FrontendRecovery(url::Url frontend, std::size_t cookieLimit = kServerHeaderLimitBytes);

    // A response for the main frame's document. A server error, or a status that turns the
    // request away (400, 413, 431, 494), for the frontend's own document (or for any
    // document while the app is not showing) is cancelled, and the failure that follows
    // shows the offline page.
    PolicyDecision documentResponse(std::string_view address, int status);

    // A load failed before it committed; networkAvailable is the desktop's last word on it.
    LoadFailureAction loadFailed(const LoadFailure& failure, bool networkAvailable);
    // The cookies a CheckStoredCookies asked for: the offline page it holds back, or the
    // one about the website data when they are past the limit. A check that something
    // newer made stale keeps the page.
    LoadFailureAction storedCookiesRead(unsigned check, std::span<const StoredCookie> cookies);

    // Whether the offline page about the website data shows, and no clearing is under way:
    // only then does its button clear anything.
    bool offersClearingWebsiteData() const;
    // The user pressed the button, and the site's data is being removed.
    void clearingStarted() { clearing_ = true; }
    // It is gone: the next attempt goes at once and the delays start over.
    void websiteDataCleared();

    // The offline page was asked for: its own commit follows and is not the app.
    void offlinePageRequested();
    // A navigation committed: either the offline page asked for, or a page of the web.
    void committed();

    // Whether the offline page is showing or about to.
    bool offline() const { return showing_ == Showing::OfflinePage; }
    // The delay before the next automatic attempt: one second, doubling up to half a minute.
    std::chrono::milliseconds nextRetryDelay();
    // The network came back: the next attempt goes at once and the delays start over.
    void networkReturned() { attempts_ = 0; }

    const url::Url& frontend() const { return frontend_; }

  private:
    enum class Showing { Nothing, OfflinePage, Page };
    // Why the shell cancelled a response for the frontend.
    enum class Cancelled { Nothing, ServerError, TurnedAway };

    bool isFrontendDocument(std::string_view address) const;
    // The offline page, unless it already shows for the same reason.
    LoadFailureAction show(OfflinePage page);

    url::Url frontend_;
    std::size_t cookieLimit_;
    Showing showing_ = Showing::Nothing;
    bool offlineCommitPending_ = false;
    // Set when a response for the frontend was cancelled; read by the failure it causes.
    Cancelled cancelled_ = Cancelled::Nothing;
    std::optional<OfflinePage> shown_;
    // The page a check of the cookies holds back, and its number; the latest check wins.
    std::optional<OfflinePage> checkHolds_;
    unsigned checks_ = 0;
    bool clearing_ = false;
    int attempts_ = 0;
};

// The page's document is loaded again, from this address.
struct ReloadPage {
    std::string address;
    friend bool operator==(const ReloadPage&, const ReloadPage&) = default;
};
// The shell's own page says what happened and waits for the user.
struct ShowStoppedPage {
    StoppedPage page;
};
using PageEndAction = std::variant<ReloadPage, ShowStoppedPage>;

// Brings a window's page back after its process ended. The first end reloads at once,
// so the user sees the app again without doing anything; another end within a minute
// of that reload does not reload again but shows the shell's own page with a "Reload"
// button, since a page that keeps ending its process would otherwise reload forever.
// The reload goes to the document that was showing when it is the app's own (the
// frontend's origin), and to the frontend when it is anything else.
class PageProcessRecovery {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kReloadWindow{60};

    explicit PageProcessRecovery(url::Url frontend, Clock clock = &std::chrono::steady_clock::now);

    // The shell is about to end the page's process because the user asked for a reload:
    // the end that follows reloads whatever came before, and counts towards nothing.
    void endRequested() { endRequested_ = true; }
    // The page's process ended; committedAddress is the document it showed.
    PageEndAction processEnded(PageEndReason reason, std::string_view committedAddress);

  private:
    url::Url frontend_;
    Clock clock_;
    std::optional<std::chrono::steady_clock::time_point> lastReload_;
    bool endRequested_ = false;
};

}  // namespace halvardine::desktop
