/*
 * Tests what the shell shows when its frontend fails to load or its page process ends.
 * FrontendRecovery is driven as a web view would drive it: documentResponse, then loadFailed, then
 * storedCookiesRead if a cookie check was asked for, with offlinePageRequested and committed
 * telling it what the window shows. PageProcessRecovery is driven by process ends on a clock moved
 * by hand. The remaining tests render the offline and stopped pages and search the HTML for the
 * wording, escaping and attributes they need.
 */
#include "desktop/frontend_recovery.hpp"

#include <gtest/gtest.h>

namespace halvardine::desktop {
namespace {

constexpr const char* kFrontend = "https://app.example.com/desktop";

FrontendRecovery recovery() {
    // The parse result is dereferenced unchecked, so kFrontend has to stay an address that
    // Url::parse accepts.
    return FrontendRecovery(*url::Url::parse(kFrontend));
}

// A recovery that has shown the app's page.
FrontendRecovery showingTheApp() {
    FrontendRecovery shown = recovery();
    // With no offlinePageRequested() before it, a commit counts as the app's own page. The tests
    // below rely on that difference.
    shown.committed();
    return shown;
}

// Gives nullopt for any action other than ShowOfflinePage, so KeepPage and CheckStoredCookies look
// the same here. Tests that must tell them apart ask the variant directly.
std::optional<OfflineReason> offlineReason(const LoadFailureAction& action) {
    if (const auto* offline = std::get_if<ShowOfflinePage>(&action)) {
        return offline->page.reason;
    }
    return std::nullopt;
}

TEST(FrontendRecovery, WhatAFailedLoadShowsDependsOnWhatIsShowing) {
    struct Case {
        const char* what;
        bool appShowing;
        LoadFailureCause cause;
        bool networkAvailable;
        std::optional<OfflineReason> shown;
    };
    // HostNotFound gives ServerUnreachable with a network and NoConnection without one, while
    // Certificate gives NotSecure even when the network is away. Once the app is showing, failures
    // such as a mailto link or a download leave it in place.
    const Case cases[] = {
        {"refused at launch", false, LoadFailureCause::ConnectionRefused, true,
         OfflineReason::ServerUnreachable},
        {"name not found at launch", false, LoadFailureCause::HostNotFound, true,
         OfflineReason::ServerUnreachable},
        {"no network at launch", false, LoadFailureCause::HostNotFound, false,
         OfflineReason::NoConnection},
        {"timeout at launch", false, LoadFailureCause::TimedOut, true,
         OfflineReason::ServerUnreachable},
        {"certificate at launch", false, LoadFailureCause::Certificate, false,
         OfflineReason::NotSecure},
        {"stopped at launch", false, LoadFailureCause::Cancelled, true, std::nullopt},
        {"mailto from the app", true, LoadFailureCause::UnsupportedScheme, true, std::nullopt},
        {"unreachable link from the app", true, LoadFailureCause::ConnectionFailed, true,
         std::nullopt},
        {"certificate of a link from the app", true, LoadFailureCause::Certificate, true,
         std::nullopt},
        {"download from the app", true, LoadFailureCause::Interrupted, true, std::nullopt},
    };
    for (const Case& c : cases) {
        FrontendRecovery subject = c.appShowing ? showingTheApp() : recovery();
        // loadFailed only decides what to show. offline() stays false after it, even when it
        // returned an offline page, because the shell has not yet reported asking for that page.
        const auto action =
            subject.loadFailed({.address = kFrontend, .cause = c.cause}, c.networkAvailable);
        EXPECT_EQ(offlineReason(action), c.shown) << c.what;
        EXPECT_EQ(subject.offline(), false)
            << c.what << ": offline only once the page is asked for";
    }
}

TEST(FrontendRecovery, AServerErrorForTheFrontendShowsTroubleAndOthersPassThrough) {
    FrontendRecovery subject = showingTheApp();
    // A successful answer passes, and so do errors from another host or another path. The 503 is
    // cancelled although its address carries a fragment, so the fragment plays no part in
    // recognising the frontend.
    EXPECT_EQ(subject.documentResponse("https://app.example.com/desktop?x=1", 200),
              PolicyDecision::Allow);
    EXPECT_EQ(subject.documentResponse("https://elsewhere.example.com/desktop", 503),
              PolicyDecision::Allow);
    EXPECT_EQ(subject.documentResponse("https://app.example.com/other", 500),
              PolicyDecision::Allow);
    EXPECT_EQ(subject.documentResponse("https://app.example.com/desktop#top", 503),
              PolicyDecision::Cancel);
    // The cancelled response comes back as an Interrupted failure. On its own that cause would
    // leave a showing app alone, as the download case above does; here the refused status is
    // remembered and turns it into ServiceTrouble.
    const auto action =
        subject.loadFailed({.address = kFrontend, .cause = LoadFailureCause::Interrupted}, true);
    EXPECT_EQ(offlineReason(action), OfflineReason::ServiceTrouble);
}

// Cookies of the frontend's site adding up to this many header bytes.
std::vector<StoredCookie> cookiesOf(std::size_t headerBytes) {
    // Zero means no cookie at all. Any other size must be at least 2, as the subtraction below is
    // unsigned and would wrap around for 1.
    if (headerBytes == 0) {
        return {};
    }
    // A name of one byte, the equals sign and the value make up the header: 200 bytes are 1 + 1 +
    // 198.
    return {{.nameBytes = 1, .valueBytes = headerBytes - 2}};
}

// A server turns the frontend away: the offline page says why once the cookies were read,
// if they were read at all.
TEST(FrontendRecovery, ATurnedAwayFrontendIsPutDownToItsCookiesOnlyPastTheLimit) {
    // Comes to 1,601,600 bytes, which the cases below expect to be past the limit.
    constexpr std::size_t kBomb = 400 * 4004;
    struct Case {
        const char* what;
        bool appShowing;
        // A status the frontend's document is answered with, or none.
        int status;
        LoadFailureCause cause;
        bool networkAvailable;
        // The cookies' size when they are read; nothing when they must not be.
        std::optional<std::size_t> cookieBytes;
        std::optional<OfflineReason> shown;
    };
    // kServerHeaderLimitBytes itself still gives ServiceTrouble and one byte more gives
    // WebsiteDataTooLarge, so the comparison is strict. Without an answer from the server,
    // ConnectionFailed and Other lead to a cookie check, but a refused or timed out connection, a
    // missing network or a showing app does not.
    const Case cases[] = {
        {"431 with a cookie bomb", false, 431, LoadFailureCause::Interrupted, true, kBomb,
         OfflineReason::WebsiteDataTooLarge},
        {"400 with a cookie bomb, from the app", true, 400, LoadFailureCause::Interrupted, true,
         kBomb, OfflineReason::WebsiteDataTooLarge},
        {"494 just past the limit", false, 494, LoadFailureCause::Interrupted, true,
         kServerHeaderLimitBytes + 1, OfflineReason::WebsiteDataTooLarge},
        {"413 at the limit", false, 413, LoadFailureCause::Interrupted, true,
         kServerHeaderLimitBytes, OfflineReason::ServiceTrouble},
        {"431 with few cookies", false, 431, LoadFailureCause::Interrupted, true, 200,
         OfflineReason::ServiceTrouble},
        {"closed before an answer, with a bomb", false, 0, LoadFailureCause::ConnectionFailed, true,
         kBomb, OfflineReason::WebsiteDataTooLarge},
        {"closed before an answer, no cookies", false, 0, LoadFailureCause::ConnectionFailed, true,
         0, OfflineReason::ServerUnreachable},
        {"an error the engine does not name, with a bomb", false, 0, LoadFailureCause::Other, true,
         kBomb, OfflineReason::WebsiteDataTooLarge},
        {"refused: no request was sent", false, 0, LoadFailureCause::ConnectionRefused, true,
         std::nullopt, OfflineReason::ServerUnreachable},
        {"timed out", false, 0, LoadFailureCause::TimedOut, true, std::nullopt,
         OfflineReason::ServerUnreachable},
        {"no network", false, 0, LoadFailureCause::ConnectionFailed, false, std::nullopt,
         OfflineReason::NoConnection},
        {"closed while the app shows", true, 0, LoadFailureCause::ConnectionFailed, true,
         std::nullopt, std::nullopt},
        {"404 is the page's own answer", false, 404, LoadFailureCause::Cancelled, true,
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrontendRecovery subject = c.appShowing ? showingTheApp() : recovery();
        // Status 0 stands for a connection that ended without a response, so documentResponse is
        // skipped and loadFailed has nothing but the cause to go by.
        if (c.status != 0) {
            EXPECT_EQ(subject.documentResponse(kFrontend, c.status),
                      c.status == 404 ? PolicyDecision::Allow : PolicyDecision::Cancel);
        }
        LoadFailureAction action =
            subject.loadFailed({.address = kFrontend, .cause = c.cause}, c.networkAvailable);
        const auto* check = std::get_if<CheckStoredCookies>(&action);
        // A check has to be asked for exactly when the case names a size. This is an ASSERT
        // because the size is dereferenced below; on a mismatch the test ends here and the later
        // cases do not run.
        ASSERT_EQ(check != nullptr, c.cookieBytes.has_value());
        if (check != nullptr) {
            EXPECT_EQ(check->address, kFrontend);
            // A size of 0 is still a size: the check takes place and is answered with an empty
            // list, which leads back to ServerUnreachable.
            const auto cookies = cookiesOf(*c.cookieBytes);
            // check points into action, and this assignment replaces what action holds. It must
            // not be read after this line.
            action = subject.storedCookiesRead(check->check, cookies);
        }
        // Covers both routes: the action from loadFailed when no check was needed, or the one that
        // followed the cookies.
        EXPECT_EQ(offlineReason(action), c.shown);
    }
}

TEST(FrontendRecovery, OnlyTheLatestCookieCheckCountsAndTheAppCancelsIt) {
    const auto bomb = cookiesOf(100000);
    FrontendRecovery subject = recovery();
    // std::get throws if loadFailed did not ask for a check, which fails the test at once. Each
    // failure yields a check of its own, and the value in it ties a later answer to the failure it
    // belongs to.
    const auto first = std::get<CheckStoredCookies>(subject.loadFailed(
        {.address = kFrontend, .cause = LoadFailureCause::ConnectionFailed}, true));
    const auto second = std::get<CheckStoredCookies>(subject.loadFailed(
        {.address = kFrontend, .cause = LoadFailureCause::ConnectionFailed}, true));
    // The second failure has replaced the first check, so this answer changes nothing, however
    // large the cookies. It also leaves the second check waiting, as the next line shows.
    EXPECT_TRUE(std::holds_alternative<KeepPage>(subject.storedCookiesRead(first.check, bomb)));
    EXPECT_EQ(offlineReason(subject.storedCookiesRead(second.check, bomb)),
              OfflineReason::WebsiteDataTooLarge);
    // The first answer used the check up, so the same answer again no longer leads to a page.
    EXPECT_TRUE(std::holds_alternative<KeepPage>(subject.storedCookiesRead(second.check, bomb)))
        << "answered twice";

    const auto third = std::get<CheckStoredCookies>(subject.loadFailed(
        {.address = kFrontend, .cause = LoadFailureCause::ConnectionFailed}, true));
    subject.committed();  // the app came back meanwhile
    // A late answer must not cover the app with an offline page, so the commit drops the check
    // that was still open.
    EXPECT_TRUE(std::holds_alternative<KeepPage>(subject.storedCookiesRead(third.check, bomb)));
}

// The button clears only while the page about the website data is the one showing, once
// at a time; the same failure afterwards leaves that page as it is.
TEST(FrontendRecovery, ClearingIsOfferedOnlyWhileThePageAboutTheWebsiteDataShows) {
    const auto bomb = cookiesOf(100000);
    FrontendRecovery subject = recovery();
    // Goes the whole way to the page about website data: the 431 is cancelled, the interrupted
    // load asks for the cookies, and their size settles the reason.
    const auto fail = [&] {
        subject.documentResponse(kFrontend, 431);
        const auto check = std::get<CheckStoredCookies>(subject.loadFailed(
            {.address = kFrontend, .cause = LoadFailureCause::Interrupted}, true));
        return subject.storedCookiesRead(check.check, bomb);
    };
    EXPECT_FALSE(subject.offersClearingWebsiteData());
    EXPECT_EQ(offlineReason(fail()), OfflineReason::WebsiteDataTooLarge);
    // The order matters: the first commit after this call is taken for the offline page, and the
    // one after that for the app.
    subject.offlinePageRequested();
    EXPECT_FALSE(subject.offersClearingWebsiteData()) << "the app's page still shows";
    subject.committed();  // the offline page
    EXPECT_TRUE(subject.offersClearingWebsiteData());
    // The cookies are read again, since fail() would throw without a check, but the reason matches
    // the page already showing and so it is not loaded a second time.
    EXPECT_TRUE(std::holds_alternative<KeepPage>(fail()));
    // Withdraws the offer until websiteDataCleared() is reported, so a second press cannot start
    // another clearing meanwhile.
    subject.clearingStarted();
    EXPECT_FALSE(subject.offersClearingWebsiteData()) << "already clearing";
    subject.websiteDataCleared();
    EXPECT_TRUE(subject.offersClearingWebsiteData()) << "the data came back before the app";
    // No delay was taken earlier in this test, so this is the first step of the backoff.
    EXPECT_EQ(subject.nextRetryDelay(), std::chrono::milliseconds(1000));

    // Another reason takes the window, then the app.
    EXPECT_EQ(offlineReason(subject.loadFailed(
                  {.address = kFrontend, .cause = LoadFailureCause::Certificate}, true)),
              OfflineReason::NotSecure);
    subject.offlinePageRequested();
    subject.committed();
    // The window still shows an offline page, but one about the certificate. The offer depends on
    // the reason, not on being offline.
    EXPECT_FALSE(subject.offersClearingWebsiteData());
    // The second commit since the request, hence the app.
    subject.committed();
    EXPECT_FALSE(subject.offersClearingWebsiteData());
}

TEST(FrontendRecovery, TheOfflinePageStaysUntilTheAppCommitsAndRetriesBackOff) {
    FrontendRecovery subject = recovery();
    const auto first = subject.loadFailed(
        {.address = kFrontend, .cause = LoadFailureCause::ConnectionRefused}, true);
    // Must hold before the std::get below. A refused connection leads straight to the page,
    // without a cookie check.
    ASSERT_TRUE(std::holds_alternative<ShowOfflinePage>(first));
    EXPECT_EQ(std::get<ShowOfflinePage>(first).page.retryAddress, kFrontend);
    subject.offlinePageRequested();
    subject.committed();  // the offline page itself
    EXPECT_TRUE(subject.offline());

    using std::chrono::milliseconds;
    // The delay doubles from one second up to 16; the next doubling would be 32 seconds, so it is
    // held at 30 and stays there.
    const std::vector<milliseconds> expected{
        milliseconds(1000),  milliseconds(2000),  milliseconds(4000), milliseconds(8000),
        milliseconds(16000), milliseconds(30000), milliseconds(30000)};
    std::vector<milliseconds> delays;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        delays.push_back(subject.nextRetryDelay());
        // The same failure again leaves the page as it is.
        EXPECT_TRUE(std::holds_alternative<KeepPage>(subject.loadFailed(
            {.address = kFrontend, .cause = LoadFailureCause::ConnectionRefused}, true)));
    }
    EXPECT_EQ(delays, expected);
    // A returning network starts the delays over, from 30 seconds back to one.
    subject.networkReturned();
    EXPECT_EQ(subject.nextRetryDelay(), milliseconds(1000));

    // Another reason replaces it.
    EXPECT_EQ(offlineReason(subject.loadFailed(
                  {.address = kFrontend, .cause = LoadFailureCause::Certificate}, true)),
              OfflineReason::NotSecure);
    subject.offlinePageRequested();
    subject.committed();
    // The commit before this one was the certificate page; this one ends the offline state.
    subject.committed();  // the app
    EXPECT_FALSE(subject.offline());
}

TEST(OfflinePage, NamesTheCertificateProblemAndEscapesWhatItShows) {
    FrontendRecovery subject = recovery();
    const auto action = subject.loadFailed({.address = "https://app.example.com/desktop",
                                            .cause = LoadFailureCause::Certificate,
                                            .certificate = {.unknownAuthority = true}},
                                           true);
    const OfflinePage page = std::get<ShowOfflinePage>(action).page;
    // The sentence names the host alone, without the scheme and path of the failed address.
    EXPECT_EQ(page.detail,
              "The certificate of app.example.com is not signed by an authority this computer "
              "trusts.");

    // The detail carries markup and the address carries quotes and an ampersand. Unescaped, the
    // first would run as a script and the second would end the data-retry attribute at its first
    // quote.
    const std::string html =
        renderOfflinePage({.reason = OfflineReason::NotSecure,
                           .detail = "<script>alert(1)</script>",
                           .retryAddress = "https://app.example.com/desktop?a=\"b\"&c"},
                          "Halvardine");
    EXPECT_NE(html.find("The connection is not secure"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_EQ(html.find("<script>alert(1)"), std::string::npos);
    EXPECT_NE(html.find("data-retry=\"https://app.example.com/desktop?a=&quot;b&quot;&amp;c\""),
              std::string::npos);
    EXPECT_NE(html.find("Try Again"), std::string::npos);
    // The image is embedded in the page as a data URL, so showing it takes no request, which could
    // fail just as the frontend did.
    EXPECT_NE(html.find("src=\"data:image/png;base64,iVBORw0KGgo"), std::string::npos);
    // No text with this prefix may be left in the finished page.
    EXPECT_EQ(html.find("__HTML_"), std::string::npos);
}

TEST(OfflinePage, TheWebsiteDataPageOffersToClearItAndOnlyTryAgainNamesTheKeys) {
    const std::string tooLarge = renderOfflinePage(
        {.reason = OfflineReason::WebsiteDataTooLarge, .retryAddress = kFrontend}, "Halvardine");
    EXPECT_NE(tooLarge.find("The website data stored for Halvardine has grown too large for the "
                            "server."),
              std::string::npos);
    EXPECT_NE(tooLarge.find("Clearing it signs you out"), std::string::npos);
    EXPECT_NE(tooLarge.find("data-shell-action=\"clear-website-data\" autofocus>Clear Website "
                            "Data</button>"),
              std::string::npos);
    // Here the focused button clears data instead of retrying, so the page must not name the retry
    // keys. The unreachable page below has Try Again and does name F5.
    EXPECT_EQ(tooLarge.find("<kbd>"), std::string::npos);
    EXPECT_NE(tooLarge.find("data-reason=\"website-data-too-large\""), std::string::npos);

    const std::string unreachable = renderOfflinePage(
        {.reason = OfflineReason::ServerUnreachable, .retryAddress = kFrontend}, "Halvardine");
    EXPECT_NE(unreachable.find("data-shell-action=\"\" autofocus>Try Again</button>"),
              std::string::npos);
    EXPECT_NE(unreachable.find("<kbd>F5</kbd>"), std::string::npos);
}

TEST(OfflinePage, OnlyTheActionsOwnNameIsReadAsIt) {
    EXPECT_EQ(readOfflinePageAction("clear-website-data"), OfflinePageAction::ClearWebsiteData);
    using namespace std::string_view_literals;
    // The sv suffix matters for the last entry: it keeps the trailing null as part of the view.
    // Built from a plain pointer the view would stop before it and equal the real name. The
    // comparison is exact, so case and a trailing space count too.
    for (const std::string_view other : {""sv, "Clear-Website-Data"sv, "clear-website-data "sv,
                                         "retry"sv, "clear-website-data\0"sv}) {
        EXPECT_EQ(readOfflinePageAction(other), std::nullopt) << other;
    }
}

// A clock the test moves by hand.
struct FakeClock {
    std::chrono::steady_clock::time_point now{};
    // The function reads now through this, so the clock must outlive the recovery it is given to
    // and stay at its address. Moving now forward is then seen at the next call.
    PageProcessRecovery::Clock clock() {
        return [this] { return now; };
    }
};

std::string whatShows(const PageEndAction& action) {
    if (const auto* reload = std::get_if<ReloadPage>(&action)) {
        return "reload " + reload->address;
    }
    const StoppedPage& page = std::get<ShowStoppedPage>(action).page;
    return std::string(reasonName(page.reason)) + " " + page.reloadAddress;
}

TEST(PageProcessRecovery, TheFirstEndReloadsAndAnotherWithinAMinuteShowsTheStoppedPage) {
    using std::chrono::seconds;
    struct End {
        seconds after;  // since the previous end
        PageEndReason reason;
        const char* committed;
        const char* shows;
    };
    struct Case {
        const char* what;
        std::vector<End> ends;
    };
    // An end 59 seconds after the reload shows the stopped page, and one after 60 reloads again,
    // so the minute excludes its last instant. In the last case the ends fall at 0, 10, 30 and 90
    // seconds: 10 and 30 lie within a minute of the reload at 0, and 90 does not.
    const Case cases[] = {
        {"a crash reloads the app's own document, with its query",
         {{seconds(0), PageEndReason::Crashed, "https://app.example.com/desktop/books?year=2026",
           "reload https://app.example.com/desktop/books?year=2026"}}},
        {"a page of another site reloads the frontend",
         {{seconds(0), PageEndReason::Crashed, "https://other.example.org/help",
           "reload https://app.example.com/desktop"}}},
        {"nothing committed yet reloads the frontend",
         {{seconds(0), PageEndReason::Crashed, "", "reload https://app.example.com/desktop"}}},
        {"two crashes within a minute",
         {{seconds(0), PageEndReason::Crashed, kFrontend, "reload https://app.example.com/desktop"},
          {seconds(59), PageEndReason::Crashed, kFrontend,
           "page-stopped https://app.example.com/desktop"}}},
        {"too much memory twice",
         {{seconds(0), PageEndReason::ExceededMemoryLimit, kFrontend,
           "reload https://app.example.com/desktop"},
          {seconds(3), PageEndReason::ExceededMemoryLimit, kFrontend,
           "page-memory https://app.example.com/desktop"}}},
        {"a crash, then ended by the shell unasked",
         {{seconds(0), PageEndReason::Crashed, kFrontend, "reload https://app.example.com/desktop"},
          {seconds(1), PageEndReason::EndedByShell, kFrontend,
           "page-stopped https://app.example.com/desktop"}}},
        {"two crashes a minute apart reload both times",
         {{seconds(0), PageEndReason::Crashed, kFrontend, "reload https://app.example.com/desktop"},
          {seconds(60), PageEndReason::Crashed, kFrontend,
           "reload https://app.example.com/desktop"}}},
        {"the stopped page does not restart the minute: a third end soon after still shows it",
         {{seconds(0), PageEndReason::Crashed, kFrontend, "reload https://app.example.com/desktop"},
          {seconds(10), PageEndReason::Crashed, kFrontend,
           "page-stopped https://app.example.com/desktop"},
          {seconds(20), PageEndReason::Crashed, kFrontend,
           "page-stopped https://app.example.com/desktop"},
          {seconds(60), PageEndReason::Crashed, kFrontend,
           "reload https://app.example.com/desktop"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case so that no earlier end carries over, and declared before
        // subject, which keeps reading it.
        FakeClock time;
        PageProcessRecovery subject(*url::Url::parse(kFrontend), time.clock());
        for (const End& end : c.ends) {
            // The steps add up, and the clock has to move before processEnded, which judges the
            // end by the time it reads.
            time.now += end.after;
            EXPECT_EQ(whatShows(subject.processEnded(end.reason, end.committed)), end.shows);
        }
    }
}

TEST(PageProcessRecovery, AReloadTheUserAskedForAlwaysReloadsAndCountsTowardsNothing) {
    FakeClock time;
    PageProcessRecovery subject(*url::Url::parse(kFrontend), time.clock());
    EXPECT_EQ(whatShows(subject.processEnded(PageEndReason::Crashed, kFrontend)),
              "reload https://app.example.com/desktop");
    // Three requested ends at 1, 2 and 3 seconds, each well inside the crash's minute, and each
    // still reloads. Had they counted, the second end would already show the stopped page.
    for (int i = 0; i < 3; ++i) {
        time.now += std::chrono::seconds(1);
        // Marks the end that follows as asked for, so it comes before each processEnded. Without
        // it EndedByShell counts like a crash, as the table above shows.
        subject.endRequested();
        EXPECT_EQ(whatShows(subject.processEnded(PageEndReason::EndedByShell, kFrontend)),
                  "reload https://app.example.com/desktop");
    }
    // The crash's minute still runs: the next crash shows the stopped page.
    EXPECT_EQ(whatShows(subject.processEnded(PageEndReason::Crashed, kFrontend)),
              "page-stopped https://app.example.com/desktop");
}

TEST(StoppedPage, SaysWhatHappenedOffersReloadAndEscapesItsAddress) {
    struct Case {
        StoppedReason reason;
        const char* heading;
    };
    for (const Case& c : {Case{StoppedReason::Stopped, "The page stopped unexpectedly"},
                          Case{StoppedReason::TooMuchMemory, "The page used too much memory"}}) {
        SCOPED_TRACE(c.heading);
        const std::string html = renderStoppedPage(
            {.reason = c.reason, .reloadAddress = "https://app.example.com/desktop?a=\"b\""},
            "Halvardine");
        EXPECT_NE(html.find(c.heading), std::string::npos);
        EXPECT_NE(html.find(">Reload</button>"), std::string::npos);
        // The attribute must carry the same name that reasonName gives, so the expectation is
        // built from it and not spelled out.
        EXPECT_NE(html.find("data-reason=\"" + std::string(reasonName(c.reason)) + "\""),
                  std::string::npos);
        EXPECT_NE(html.find("data-retry=\"https://app.example.com/desktop?a=&quot;b&quot;\""),
                  std::string::npos);
        EXPECT_EQ(html.find("__HTML_"), std::string::npos);
    }
}

}  // namespace
}  // namespace halvardine::desktop
