#include "desktop/shell.hpp"

#include <gtest/gtest.h>

#include "unit/desktop/fake_backend.hpp"

namespace halvardine::desktop {
namespace {

class ShellLifecycle : public ::testing::Test {
  protected:
    ShellLifecycle()
        : shell(ShellStartup{.context = desktop::buildShellContext(
                                 {.frontendLocation = "https://app.example.com/desktop"}),
                             .invokeKey = "0123456789abcdefghij"},
                backend) {
        shell.run();
    }

    // Declared before the shell, which is constructed with it: members are built in this order and
    // destroyed in reverse, so the backend outlives the shell.
    FakeBackend backend;
    Shell shell;
};

TEST_F(ShellLifecycle, ReadyBuildsTheMainWindowOnTheFrontendAddressItself) {
    EXPECT_EQ(backend.menuTitles,
              (std::vector<std::string>{"Halvardine", "File", "Edit", "View", "Window", "Help"}));
    shell.ready();
    shell.ready();  // delivered once; a second one builds nothing more
    EXPECT_EQ(backend.created, std::vector<std::string>{"main"});
    EXPECT_EQ(backend.pageUrls, std::vector<std::string>{"https://app.example.com/desktop"});
    EXPECT_EQ(shell.windows().windowOfWebView("main"), "main");
    EXPECT_EQ(shell.state(), Shell::State::Running);
}

TEST_F(ShellLifecycle, CloseRequestClosesTheLastWindowAndEndsTheLoopWith0) {
    shell.ready();
    // The whole chain runs within this one call: the shell asks for the window to be destroyed,
    // the backend reports it gone, and as no window is left the shell stops the loop with 0.
    shell.closeRequested("main");
    EXPECT_EQ(backend.destroyedWindows, std::vector<std::string>{"main"});
    EXPECT_EQ(backend.stoppedWith, 0);
    EXPECT_EQ(shell.windows().windowCount(), 0u);
    EXPECT_FALSE(shell.windows().windowOfWebView("main"));
    shell.exiting();
    EXPECT_EQ(shell.state(), Shell::State::Ended);
}

TEST_F(ShellLifecycle, QuitEndsWithoutACloseRequestAndLateNotificationsChangeNothing) {
    shell.ready();
    shell.exiting();  // Quit: the loop ends with the window still open
    EXPECT_TRUE(backend.destroyedWindows.empty());
    shell.destroyed("main");  // the toolkit tearing down afterwards
    // The last window is gone now, but the loop had already ended, so the shell must not ask for a
    // stop a second time.
    EXPECT_FALSE(backend.stoppedWith);
    shell.closeRequested("unknown");
    EXPECT_TRUE(backend.destroyedWindows.empty());
}

TEST_F(ShellLifecycle, ReopenCreatesNoWindow) {
    shell.ready();
    shell.reopen(false);
    shell.opened({"https://example.org/"});
    EXPECT_EQ(backend.created.size(), 1u);
}

TEST(ShellFailures, AWindowThatCannotBeBuiltIsFatal) {
    FakeBackend backend;
    backend.failCreate = true;
    Shell shell(ShellStartup{.context = desktop::buildShellContext(
                                 {.frontendLocation = "https://app.example.com/desktop"})},
                backend);
    shell.run();
    // gtest runs the statement in a child process, so the exit with 101 does not end the test
    // program. The pattern is anchored at both ends: the message has to be all that is written to
    // standard error.
    EXPECT_EXIT(shell.ready(), ::testing::ExitedWithCode(101),
                "^Failed to setup app: no web view\n$");
}

}  // namespace
}  // namespace halvardine::desktop

namespace halvardine::desktop {
namespace {

TEST_F(ShellLifecycle, AnOfflineWindowRetriesAfterItsDelayOrAtOnceWhenTheNetworkReturns) {
    shell.ready();
    shell.networkChanged(false);
    shell.loadFailed("main", {.address = "https://app.example.com/desktop",
                              .cause = LoadFailureCause::HostNotFound});
    ASSERT_EQ(backend.offlinePages.size(), 1u);
    EXPECT_NE(backend.offlinePages[0].first.find("No connection"), std::string::npos);
    EXPECT_EQ(backend.offlinePages[0].second, "https://app.example.com/desktop");
    // The offline page is shown under the address that failed, so its start reads just like the
    // app's own. It must not be taken for the app's return, or the network's return below would
    // load nothing.
    shell.pageLoad("main", desktop::PageLoadEvent::Started, "https://app.example.com/desktop");
    ASSERT_EQ(backend.delayed.size(), 1u);
    EXPECT_EQ(backend.delayed[0].first, std::chrono::milliseconds(1000));

    // The network returns before the delay is up: the frontend is loaded at once, and the
    // attempt that was waiting no longer runs.
    shell.networkChanged(true);
    EXPECT_EQ(backend.loaded, std::vector<std::string>{"https://app.example.com/desktop"});
    backend.delayed[0].second();
    EXPECT_EQ(backend.loaded.size(), 1u);

    // The app commits: no more attempts.
    shell.pageLoad("main", desktop::PageLoadEvent::Started, "https://app.example.com/desktop");
    shell.networkChanged(false);
    shell.networkChanged(true);
    EXPECT_EQ(backend.loaded.size(), 1u);
}

// The desktop reports the network when the loop starts and whenever it changes; only a
// report that the network came back after it was gone is worth an attempt at once.
TEST_F(ShellLifecycle, OnlyTheNetworksReturnRetriesAnOfflineWindowAtOnce) {
    shell.ready();
    shell.loadFailed("main", {.address = "https://app.example.com/desktop",
                              .cause = LoadFailureCause::ConnectionRefused});
    shell.pageLoad("main", desktop::PageLoadEvent::Started, "https://app.example.com/desktop");
    ASSERT_EQ(backend.offlinePages.size(), 1u);
    shell.networkChanged(true);  // up all along
    EXPECT_TRUE(backend.loaded.empty());
    shell.networkChanged(false);
    shell.networkChanged(true);
    shell.networkChanged(true);
    EXPECT_EQ(backend.loaded, std::vector<std::string>{"https://app.example.com/desktop"});
}

// A cookie bomb: the frontend is turned away, its cookies are past what servers take, and
// the offline page says so; its button clears the frontend's site's data and nothing
// else, then loads the app again, and presses at any other time do nothing.
TEST_F(ShellLifecycle, TheWebsiteDataPageClearsTheSitesDataWhenItsButtonIsPressed) {
    const std::string frontend = "https://app.example.com/desktop";
    shell.ready();
    shell.offlinePageAction("main", OfflinePageAction::ClearWebsiteData);
    EXPECT_EQ(shell.documentResponse("main", frontend, 431), PolicyDecision::Cancel);
    shell.loadFailed("main", {.address = frontend, .cause = LoadFailureCause::Interrupted});
    ASSERT_EQ(backend.cookieReads.size(), 1u);
    EXPECT_EQ(backend.cookieReads[0].first, frontend);
    EXPECT_TRUE(backend.offlinePages.empty()) << "shown before the cookies were read";
    backend.cookieReads[0].second(
        std::vector<StoredCookie>(400, {.nameBytes = 8, .valueBytes = 4000}));
    ASSERT_EQ(backend.offlinePages.size(), 1u);
    EXPECT_NE(backend.offlinePages[0].first.find("Clear Website Data"), std::string::npos);
    ASSERT_EQ(backend.delayed.size(), 1u) << "attempts go on as for any offline page";

    shell.offlinePageAction("main", OfflinePageAction::ClearWebsiteData);
    EXPECT_TRUE(backend.clearings.empty()) << "pressed before the page showed";
    shell.pageLoad("main", desktop::PageLoadEvent::Started, frontend);  // the offline page
    shell.offlinePageAction("unknown", OfflinePageAction::ClearWebsiteData);
    shell.offlinePageAction("main", OfflinePageAction::ClearWebsiteData);
    shell.offlinePageAction("main", OfflinePageAction::ClearWebsiteData);
    ASSERT_EQ(backend.clearings.size(), 1u) << "one clearing at a time";
    const auto& belongs = backend.clearings[0].first;
    EXPECT_TRUE(belongs("example.com"));
    EXPECT_FALSE(belongs("example.org"));
    EXPECT_FALSE(belongs("other.example.com"));

    // The attempt that was waiting would send the same cookies: it no longer runs, and the
    // app is loaded once the data is gone.
    backend.delayed[0].second();
    EXPECT_TRUE(backend.loaded.empty());
    backend.clearings[0].second();
    EXPECT_EQ(backend.loaded, std::vector<std::string>{frontend});
    shell.pageLoad("main", desktop::PageLoadEvent::Started, frontend);  // the app
    shell.offlinePageAction("main", OfflinePageAction::ClearWebsiteData);
    EXPECT_EQ(backend.clearings.size(), 1u);
}

}  // namespace
}  // namespace halvardine::desktop

namespace halvardine::desktop {
namespace {

// The engine's permission request names neither the page nor the frame that asks, and
// the web view's own address names the next page as soon as a load starts: the shell
// judges the page whose load it last saw committed, whatever the window is loading
// meanwhile, and then every document the page holds, any of which may be the one asking.
TEST_F(ShellLifecycle, PermissionsAreJudgedByTheCommittedPageThenByEveryDocument) {
    shell.ready();
    using Origins = std::optional<std::vector<std::string>>;
    const std::string app = "https://app.example.com";
    struct Row {
        const char* what;
        const char* label;
        const char* committed;
        PermissionKind kind;
        // Whether the documents are read, and what is read.
        bool read;
        Origins origins;
        PermissionDecision expected;
    };
    const Row rows[] = {
        {"nothing committed yet", "main", nullptr, PermissionKind::MediaCapture, false,
         std::nullopt, PermissionDecision::Deny},
        {"another site's page", "main", "https://other.example.org/page",
         PermissionKind::MediaCapture, false, std::nullopt, PermissionDecision::Deny},
        {"the app alone", "main", "https://app.example.com/desktop", PermissionKind::MediaCapture,
         true, std::vector{app, app}, PermissionDecision::Grant},
        {"the app's pointer lock", "main", nullptr, PermissionKind::PointerLock, true,
         std::vector{app}, PermissionDecision::Grant},
        {"a frame of another origin", "main", nullptr, PermissionKind::MediaCapture, true,
         std::vector{app, std::string()}, PermissionDecision::Deny},
        {"documents that cannot be read", "main", nullptr, PermissionKind::MediaDeviceInfo, true,
         std::nullopt, PermissionDecision::Deny},
        {"a kind never granted", "main", nullptr, PermissionKind::Other, false, std::nullopt,
         PermissionDecision::Deny},
        {"another port is another site", "main", "https://app.example.com:8443/x",
         PermissionKind::PointerLock, false, std::nullopt, PermissionDecision::Deny},
        {"an unknown web view", "unknown", nullptr, PermissionKind::MediaCapture, false,
         std::nullopt, PermissionDecision::Deny},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.committed != nullptr) {
            shell.pageLoad("main", desktop::PageLoadEvent::Started, row.committed);
        }
        std::vector<PermissionDecision> answers;
        const std::size_t reads = backend.originReads.size();
        shell.permissionRequested(row.label, row.kind, [&answers](PermissionDecision decision) {
            answers.push_back(decision);
        });
        ASSERT_EQ(backend.originReads.size(), reads + (row.read ? 1 : 0));
        if (row.read) {
            EXPECT_TRUE(answers.empty()) << "answered before the documents were read";
            backend.originReads.back()(row.origins);
        }
        EXPECT_EQ(answers, std::vector<PermissionDecision>{row.expected});
    }
}

}  // namespace
}  // namespace halvardine::desktop

namespace halvardine::desktop {
namespace {

TEST_F(ShellLifecycle, AnEndedPageReloadsItsDocumentOnceThenShowsTheStoppedPage) {
    shell.ready();
    shell.pageLoad("main", PageLoadEvent::Started, "https://app.example.com/desktop/books");
    shell.pageProcessEnded("main", PageEndReason::Crashed);
    // The reload goes to the document that was last committed, /desktop/books, and not to the
    // frontend address the window was built with.
    EXPECT_EQ(backend.loaded, std::vector<std::string>{"https://app.example.com/desktop/books"});
    EXPECT_TRUE(backend.offlinePages.empty());

    // The reloaded document commits, but that does not earn it another reload: the next end comes
    // within the same minute and gets the stopped page.
    shell.pageLoad("main", PageLoadEvent::Started, "https://app.example.com/desktop/books");
    shell.pageProcessEnded("main", PageEndReason::ExceededMemoryLimit);
    EXPECT_EQ(backend.loaded.size(), 1u) << "no second reload within the minute";
    ASSERT_EQ(backend.offlinePages.size(), 1u);
    EXPECT_NE(backend.offlinePages[0].first.find("The page used too much memory"),
              std::string::npos);
    EXPECT_EQ(backend.offlinePages[0].second, "https://app.example.com/desktop/books");
    // The stopped page waits for the user: nothing is tried again by itself.
    shell.pageLoad("main", PageLoadEvent::Started, "https://app.example.com/desktop/books");
    EXPECT_TRUE(backend.delayed.empty());
}

TEST_F(ShellLifecycle, AnUnresponsivePageIsOfferedWaitAndReloadAfterItsPatience) {
    shell.ready();
    shell.pageLoad("main", PageLoadEvent::Started, "https://app.example.com/desktop");
    shell.pageResponsive("main", false);
    ASSERT_EQ(backend.delayed.size(), 1u);
    EXPECT_EQ(backend.delayed[0].first, std::chrono::seconds(5));
    backend.delayed[0].second();
    EXPECT_EQ(backend.prompts, std::vector<std::string>{"shown"});

    // Wait: asked again only once another stretch has passed.
    shell.unresponsivePromptAnswered("main", UnresponsiveChoice::Wait);
    ASSERT_EQ(backend.delayed.size(), 2u);
    backend.delayed[1].second();
    // No "hidden" stands between the two entries: choosing Wait does not make the shell call
    // hideUnresponsivePrompt, while an answer from the page does.
    EXPECT_EQ(backend.prompts, (std::vector<std::string>{"shown", "shown"}));

    // The page answers: the prompt goes away by itself.
    shell.pageResponsive("main", true);
    EXPECT_EQ(backend.prompts, (std::vector<std::string>{"shown", "shown", "hidden"}));

    // Reload ends the page's process, and its end reloads even after a crash's reload.
    shell.pageProcessEnded("main", PageEndReason::Crashed);
    shell.pageResponsive("main", false);
    // The last entry is the timer of the stretch that has just begun; the earlier ones belong to
    // stretches that are over.
    backend.delayed.back().second();
    shell.unresponsivePromptAnswered("main", UnresponsiveChoice::Reload);
    EXPECT_EQ(backend.pageProcessesEnded, 1);
    // The fake's endPageProcess only counts, so the end it would cause is reported by hand.
    shell.pageProcessEnded("main", PageEndReason::EndedByShell);
    // One load comes from the crash and one from the Reload choice. An end the shell asked for is
    // not held to the limit of one reload a minute, where a second crash would have brought the
    // stopped page.
    EXPECT_EQ(backend.loaded.size(), 2u);
    EXPECT_TRUE(backend.offlinePages.empty());
}

}  // namespace
}  // namespace halvardine::desktop
