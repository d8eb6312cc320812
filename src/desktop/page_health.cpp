/*
 * Turns reports about one window's page into backend calls. Each report goes to a decision object
 * first, and the action or flag that comes back selects what to load, show or hide, with developer
 * events noting the visible steps. Timers are not cancelled when events overtake them: each
 * carries a number, and one that is out of date when it fires does nothing. The decision objects
 * are told of a step before the backend is asked to perform it.
 */
#include "desktop/page_health.hpp"

#include <utility>

#include "desktop/offline_page.hpp"
#include "desktop/website_data.hpp"

namespace halvardine::desktop {

// Copying services keeps only references and a string view, so the backend, the listener and the
// product name's characters must outlive this object.
PageHealth::PageHealth(std::string windowLabel, const url::Url& frontend,
                       PageHealthServices services)
    : label_(std::move(windowLabel)),
      services_(services),
      recovery_(frontend),
      processRecovery_(frontend) {}

template <typename Work>
auto PageHealth::whileAlive(Work work) {
    // Locking keeps the stored pointer alive, not the PageHealth it points to, so this relies on
    // the callbacks running on the thread that destroys the window.
    return [self = std::weak_ptr(self_), work = std::move(work)](auto&&... arguments) {
        if (const auto alive = self.lock()) {
            work(**alive, std::forward<decltype(arguments)>(arguments)...);
        }
    };
}

template <typename Work>
void PageHealth::later(std::chrono::milliseconds delay, Work work) {
    services_.backend.postAfter(delay, whileAlive(std::move(work)));
}

void PageHealth::committed() {
    const bool wasOffline = recovery_.offline();
    recovery_.committed();
    if (wasOffline && !recovery_.offline()) {
        // Makes a waiting retry stale, which would otherwise reload the app that has just opened.
        ++retryGeneration_;
        services_.developerEvents.offlinePage(label_, std::nullopt);
    }
}

PolicyDecision PageHealth::documentResponse(std::string_view address, int status) {
    return recovery_.documentResponse(address, status);
}

void PageHealth::loadFailed(const LoadFailure& failure, bool networkAvailable) {
    carryOut(recovery_.loadFailed(failure, networkAvailable));
    // A failed retry comes through here too, so each failure while offline sets up the next
    // attempt.
    if (recovery_.offline()) {
        scheduleRetry();
    }
}

void PageHealth::carryOut(const LoadFailureAction& action) {
    if (const auto* offline = std::get_if<ShowOfflinePage>(&action)) {
        recovery_.offlinePageRequested();
        services_.backend.showOfflinePage(label_,
                                          renderOfflinePage(offline->page, services_.productName),
                                          recovery_.frontend().href());
        services_.developerEvents.offlinePage(label_, offline->page.reason);
    } else if (const auto* check = std::get_if<CheckStoredCookies>(&action)) {
        services_.backend.readStoredCookies(
            check->address,
            whileAlive([number = check->check](PageHealth& health,
                                               const std::vector<StoredCookie>& cookies) {
                health.storedCookiesRead(number, cookies);
            }));
    }
}

// The check number goes back with the cookies so that recovery_ can match the answer to the
// request. If the window was already offline, loadFailed has scheduled a retry, and a second one
// here would replace it and ask for another delay.
void PageHealth::storedCookiesRead(unsigned check, const std::vector<StoredCookie>& cookies) {
    const bool wasOffline = recovery_.offline();
    carryOut(recovery_.storedCookiesRead(check, cookies));
    // At launch nothing was retried yet: the page that now shows starts the attempts.
    if (!wasOffline && recovery_.offline()) {
        scheduleRetry();
    }
}

void PageHealth::offlinePageAction(OfflinePageAction action) {
    // A click may arrive when clearing is no longer on offer, and is then ignored.
    if (action != OfflinePageAction::ClearWebsiteData || !recovery_.offersClearingWebsiteData()) {
        return;
    }
    recovery_.clearingStarted();
    // An attempt that was waiting would only send the same cookies again.
    ++retryGeneration_;
    services_.backend.clearWebsiteData(
        [frontend = recovery_.frontend()](std::string_view site) {
            return belongsToSite(site, frontend);
        },
        whileAlive([](PageHealth& health) {
            health.recovery_.websiteDataCleared();
            health.retryNow();
        }));
}

void PageHealth::networkReturned() {
    if (recovery_.offline()) {
        recovery_.networkReturned();
        retryNow();
    }
}

void PageHealth::scheduleRetry() {
    // If one call takes number 4 and a later one 5, the first timer finds 5 when it fires and does
    // nothing.
    const unsigned generation = ++retryGeneration_;
    later(recovery_.nextRetryDelay(), [generation](PageHealth& health) {
        if (health.retryGeneration_ == generation) {
            health.retryNow();
        }
    });
}

void PageHealth::retryNow() {
    if (recovery_.offline()) {
        // Drops any attempt still waiting, so that an immediate retry is not followed by a second
        // load.
        ++retryGeneration_;
        services_.backend.loadAddress(label_, recovery_.frontend().href());
    }
}

void PageHealth::pageProcessEnded(PageEndReason reason, std::string_view committedAddress) {
    // Read before the reset below, while the ended page's prompt state is still there.
    if (responsiveness_.prompting()) {
        hidePrompt();
    }
    responsiveness_.reset();
    // Nothing is kept for the calls of the ended document: as on a navigation, answers
    // that still come find no callback of theirs in the next document.
    const PageEndAction action = processRecovery_.processEnded(reason, committedAddress);
    if (const auto* reload = std::get_if<ReloadPage>(&action)) {
        services_.backend.loadAddress(label_, reload->address);
        note(PageProcessStep::Reloaded);
        return;
    }
    // Any action but a reload must be ShowStoppedPage, or std::get throws. The reference points
    // into the local action.
    const StoppedPage& page = std::get<ShowStoppedPage>(action).page;
    services_.backend.showOfflinePage(label_, renderStoppedPage(page, services_.productName),
                                      page.reloadAddress);
    note(PageProcessStep::StoppedPageShown, page.reason);
}

void PageHealth::pageResponsive(bool responsive) {
    if (!responsive) {
        schedulePrompt(responsiveness_.unresponsive());
    } else if (responsiveness_.responsive()) {
        hidePrompt();
    }
}

void PageHealth::unresponsivePromptAnswered(UnresponsiveChoice choice) {
    // An answer can come after the page recovered or its process ended; there is nothing left to
    // decide then.
    if (!responsiveness_.prompting()) {
        return;
    }
    // The prompt closed itself when the user chose.
    note(PageProcessStep::PromptHidden);
    if (choice == UnresponsiveChoice::Wait) {
        schedulePrompt(responsiveness_.waitChosen());
        return;
    }
    // With the prompt state reset first, the pageProcessEnded that follows does not hide the
    // prompt and note it a second time.
    responsiveness_.reset();
    processRecovery_.endRequested();
    services_.backend.endPageProcess(label_);
}

void PageHealth::schedulePrompt(unsigned stretch) {
    later(PageResponsiveness::kPatience, [stretch](PageHealth& health) {
        // The stretch number ties the timer to one silence, or to one choice to wait, so a timer
        // from an earlier stretch opens no prompt.
        if (health.responsiveness_.patienceRanOut(stretch)) {
            health.services_.backend.showUnresponsivePrompt(health.label_);
            health.note(PageProcessStep::PromptShown);
        }
    });
}

void PageHealth::hidePrompt() {
    services_.backend.hideUnresponsivePrompt(label_);
    note(PageProcessStep::PromptHidden);
}

void PageHealth::note(PageProcessStep step, std::optional<StoppedReason> reason) {
    services_.developerEvents.pageProcess(label_, step, reason);
}

}  // namespace halvardine::desktop
