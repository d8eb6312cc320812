#include "desktop/frontend_recovery.hpp"

#include <algorithm>
#include <utility>

#include "desktop/translation.hpp"

namespace halvardine::desktop {
namespace {

constexpr std::chrono::milliseconds kFirstRetryDelay{1000};
constexpr std::chrono::milliseconds kLongestRetryDelay{30000};
// The statuses with which servers turn away a request they will not take as it is: Bad
// Request (what most send for a header too large), Payload Too Large, Request Header
// Fields Too Large, and 494, which some servers log for a header too large.
constexpr int kTurnedAwayStatuses[] = {400, 413, 431, 494};

OfflineReason reasonFor(LoadFailureCause cause, bool networkAvailable) {
    if (cause == LoadFailureCause::Certificate) {
        return OfflineReason::NotSecure;
    }
    return networkAvailable ? OfflineReason::ServerUnreachable : OfflineReason::NoConnection;
}

// The certificate's problem in words, naming the host it was presented for. Each problem
// is one whole sentence, so that every language can put the host where it belongs.
std::string describeCertificate(const LoadFailure& failure) {
    const auto page = url::Url::parse(failure.address);
    const std::string host = page ? page->host() : std::string(tr("the server"));
    const CertificateProblems& problems = failure.certificate;
    const char* sentence = nullptr;
    if (problems.unknownAuthority) {
        sentence =
            trNoop("The certificate of %s is not signed by an authority this computer trusts.");
    } else if (problems.wrongHost) {
        sentence = trNoop("The certificate of %s belongs to another server.");
    } else if (problems.expired) {
        sentence = trNoop("The certificate of %s has expired.");
    } else if (problems.notYetValid) {
        sentence = trNoop("The certificate of %s is not valid yet.");
    } else if (problems.revoked) {
        sentence = trNoop("The certificate of %s has been revoked.");
    } else if (problems.insecure) {
        sentence = trNoop("The certificate of %s uses an insecure algorithm.");
    } else {
        sentence = trNoop("The certificate of %s was not accepted.");
    }
    return trWithName(sentence, host);
}

}  // namespace

FrontendRecovery::FrontendRecovery(url::Url frontend, std::size_t cookieLimit)
    : frontend_(std::move(frontend)), cookieLimit_(cookieLimit) {}

bool FrontendRecovery::isFrontendDocument(std::string_view address) const {
    const auto page = url::Url::parse(address);
    return page && page->sameOrigin(frontend_) && page->path() == frontend_.path();
}

PolicyDecision FrontendRecovery::documentResponse(std::string_view address, int status) {
    const bool serverError = status >= 500 && status <= 599;
    const bool turnedAway =
        std::find(std::begin(kTurnedAwayStatuses), std::end(kTurnedAwayStatuses), status) !=
        std::end(kTurnedAwayStatuses);
    if ((serverError || turnedAway) && (showing_ != Showing::Page || isFrontendDocument(address))) {
        cancelled_ = serverError ? Cancelled::ServerError : Cancelled::TurnedAway;
        return PolicyDecision::Cancel;
    }
    return PolicyDecision::Allow;
}

LoadFailureAction FrontendRecovery::loadFailed(const LoadFailure& failure, bool networkAvailable) {
    const Cancelled cancelled = std::exchange(cancelled_, Cancelled::Nothing);
    if (failure.cause == LoadFailureCause::Cancelled) {
        return KeepPage{};
    }
    OfflineReason reason;
    bool mayBeTheCookies = false;
    if (failure.cause == LoadFailureCause::Interrupted) {
        // Stopped by the shell's own decision: a download, or a response it cancelled.
        if (cancelled == Cancelled::Nothing) {
            return KeepPage{};
        }
        reason = OfflineReason::ServiceTrouble;
        mayBeTheCookies = cancelled == Cancelled::TurnedAway;
    } else if (showing_ == Showing::Page) {
        // A page of the web is showing: a failed navigation keeps it, and its state.
        return KeepPage{};
    } else {
        reason = reasonFor(failure.cause, networkAvailable);
        // A server that closes the connection on a request it will not take looks like
        // this; one that refused the connection never saw the request.
        mayBeTheCookies =
            networkAvailable && (failure.cause == LoadFailureCause::ConnectionFailed ||
                                 failure.cause == LoadFailureCause::Other);
    }
    OfflinePage page{
        .reason = reason,
        .detail = reason == OfflineReason::NotSecure ? describeCertificate(failure) : "",
        .retryAddress = frontend_.href(),
    };
    if (mayBeTheCookies) {
        checkHolds_ = std::move(page);
        return CheckStoredCookies{.address = frontend_.href(), .check = ++checks_};
    }
    return show(std::move(page));
}

LoadFailureAction FrontendRecovery::storedCookiesRead(unsigned check,
                                                      std::span<const StoredCookie> cookies) {
    if (check != checks_ || !checkHolds_) {
        return KeepPage{};
    }
    OfflinePage page = std::move(*checkHolds_);
    checkHolds_.reset();
    if (cookieHeaderBytes(cookies) > cookieLimit_) {
        page.reason = OfflineReason::WebsiteDataTooLarge;
    }
    return show(std::move(page));
}

LoadFailureAction FrontendRecovery::show(OfflinePage page) {
    // The offline page already says this: it stays as it is rather than load again. The
    // engine does not always say the same about the same failure (a refused certificate
    // comes with or without its problems), so only a change of reason is shown.
    if (showing_ == Showing::OfflinePage && shown_ && shown_->reason == page.reason) {
        return KeepPage{};
    }
    shown_ = page;
    return ShowOfflinePage{std::move(page)};
}

bool FrontendRecovery::offersClearingWebsiteData() const {
    return showing_ == Showing::OfflinePage && !offlineCommitPending_ && !clearing_ && shown_ &&
           shown_->reason == OfflineReason::WebsiteDataTooLarge;
}

void FrontendRecovery::websiteDataCleared() {
    clearing_ = false;
    attempts_ = 0;
}

void FrontendRecovery::offlinePageRequested() {
    showing_ = Showing::OfflinePage;
    offlineCommitPending_ = true;
}

void FrontendRecovery::committed() {
    if (std::exchange(offlineCommitPending_, false)) {
        return;
    }
    showing_ = Showing::Page;
    shown_.reset();
    checkHolds_.reset();
    clearing_ = false;
    attempts_ = 0;
}

std::chrono::milliseconds FrontendRecovery::nextRetryDelay() {
    const int doublings = std::min(attempts_, 5);
    ++attempts_;
    return std::min(kFirstRetryDelay * (1 << doublings), kLongestRetryDelay);
}

}  // namespace halvardine::desktop

namespace halvardine::desktop {

PageProcessRecovery::PageProcessRecovery(url::Url frontend, Clock clock)
    : frontend_(std::move(frontend)), clock_(std::move(clock)) {}

PageEndAction PageProcessRecovery::processEnded(PageEndReason reason,
                                                std::string_view committedAddress) {
    const auto page = url::Url::parse(committedAddress);
    std::string address = page && page->sameOrigin(frontend_) ? page->href() : frontend_.href();
    if (std::exchange(endRequested_, false) && reason == PageEndReason::EndedByShell) {
        return ReloadPage{std::move(address)};
    }
    const auto now = clock_();
    if (lastReload_ && now - *lastReload_ < kReloadWindow) {
        return ShowStoppedPage{StoppedPage{
            .reason = reason == PageEndReason::ExceededMemoryLimit ? StoppedReason::TooMuchMemory
                                                                   : StoppedReason::Stopped,
            .reloadAddress = std::move(address),
        }};
    }
    lastReload_ = now;
    return ReloadPage{std::move(address)};
}

}  // namespace halvardine::desktop
