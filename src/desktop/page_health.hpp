#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/backend.hpp"
#include "desktop/developer_events.hpp"
#include "desktop/frontend_recovery.hpp"
#include "desktop/page_responsiveness.hpp"
#include "url/url.hpp"

namespace halvardine::desktop {

// What page health reaches beyond its window: the backend that carries out what it
// decides, the product's name its pages show, and the developer's listener.
struct PageHealthServices {
    Backend& backend;
    std::string_view productName;
    DeveloperEvents& developerEvents;
};

// Keeps one window's page alive: the offline page and the retries that bring the app
// back, the reload (or the stopped page) after the page's process ended, and the prompt
// about a page that stopped answering. The decisions are FrontendRecovery,
// PageProcessRecovery and PageResponsiveness; this carries them out through the backend.
// Used on the main thread only; work it schedules for later does nothing once the window
// is gone.
class PageHealth {
  public:
    PageHealth(std::string windowLabel, const url::Url& frontend, PageHealthServices services);
    PageHealth(const PageHealth&) = delete;
    PageHealth& operator=(const PageHealth&) = delete;

    // A navigation of the main frame committed.
    void committed();
    PolicyDecision documentResponse(std::string_view address, int status);
    // networkAvailable is the desktop's last word on the network.
    void loadFailed(const LoadFailure& failure, bool networkAvailable);
    // A button of the shell's offline page asked for this.
    void offlinePageAction(OfflinePageAction action);
    // The desktop's network came back after it was gone.
    void networkReturned();
    // committedAddress is the document the ended process showed.
    void pageProcessEnded(PageEndReason reason, std::string_view committedAddress);
    void pageResponsive(bool responsive);
    void unresponsivePromptAnswered(UnresponsiveChoice choice);

  private:
    // Shows what a failed load calls for, or reads the cookies it waits for.
    void carryOut(const LoadFailureAction& action);
    void storedCookiesRead(unsigned check, const std::vector<StoredCookie>& cookies);
    // Loads the frontend again after the window's next delay, or at once.
    void scheduleRetry();
    void retryNow();
    // Asks about the unresponsive page once the stretch's patience has run out.
    void schedulePrompt(unsigned stretch);
    void hidePrompt();
    void note(PageProcessStep step, std::optional<StoppedReason> reason = std::nullopt);
    // Work for later that runs only if this window's health is still there then.
    template <typename Work>
    auto whileAlive(Work work);
    // Runs work after a delay, unless this window's health is gone by then.
    template <typename Work>
    void later(std::chrono::milliseconds delay, Work work);

    std::string label_;
    PageHealthServices services_;
    FrontendRecovery recovery_;
    PageProcessRecovery processRecovery_;
    PageResponsiveness responsiveness_;
    // Bumped by every scheduled attempt, so that only the latest one runs.
    unsigned retryGeneration_ = 0;
    // Work scheduled for later holds a weak reference to it, and finds it gone with the window.
    std::shared_ptr<PageHealth*> self_ = std::make_shared<PageHealth*>(this);
};

}  // namespace halvardine::desktop
