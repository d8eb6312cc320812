/*
 * Checks the decisions taken for what a page asks of its web view: navigations, responses,
 * permissions, file choosers and script dialogs. Each rule is called as a free function on plain
 * facts, so no web view is started, and the rules are usually checked by walking a table of rows
 * that pair the facts with the expected decision. The two permission tests share one predicate
 * that tells the application's own origin from others. No test changes shared state, so they can
 * run in any order.
 */
#include "desktop/web_view_rules.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/backend_decisions.hpp"

namespace halvardine::desktop {
namespace {

TEST(Navigation, SameViewGoesAnywhereWhileDownloadsAndNewWindowsAreCancelled) {
    struct Row {
        // Rows that give only an address rely on the default kind being a navigation in the same
        // view.
        NavigationRequest request;
        PolicyDecision expected;
    };
    for (const Row& row : {
             Row{{"https://app.example.com/desktop/next"}, PolicyDecision::Allow},
             Row{{"https://elsewhere.example.org/"}, PolicyDecision::Allow},
             Row{{"mailto:someone@example.com"}, PolicyDecision::Allow},
             Row{{"not a url at all"}, PolicyDecision::Allow},
             Row{{"https://elsewhere.example.org/", NavigationKind::NewWindow},
                 PolicyDecision::Cancel},
             Row{{"https://app.example.com/report.pdf", NavigationKind::Download},
                 PolicyDecision::Cancel},
         }) {
        EXPECT_EQ(decideNavigation(row.request), row.expected) << row.request.address;
    }
    // These two take no arguments, so their answer cannot depend on the page or on what it wants
    // to save or print.
    EXPECT_EQ(decideDownloadStarted(), PolicyDecision::Cancel);
    EXPECT_EQ(decidePrintRequest(), PolicyDecision::Cancel);
}

TEST(Navigation, VetoesApplyToParsedAddressesOnly) {
    // A veto returns true to refuse. It receives the parsed address, so it can compare the host
    // alone, whatever the path.
    const std::vector<NavigationVeto> vetoes{
        [](const url::Url& url) { return url.host() == "blocked.example"; }};
    EXPECT_EQ(decideNavigation({"https://blocked.example/"}, vetoes), PolicyDecision::Cancel);
    EXPECT_EQ(decideNavigation({"https://open.example/"}, vetoes), PolicyDecision::Allow);
    const std::vector<NavigationVeto> refuseAll{[](const url::Url&) { return true; }};
    // This veto refuses everything it is given, so the Allow shows that it was not consulted: the
    // text yields no Url to hand to it.
    EXPECT_EQ(decideNavigation({"::not parsable::"}, refuseAll), PolicyDecision::Allow);
}

// An attachment is cancelled whether or not its type can be shown. A type that cannot be shown is
// cancelled only for a web view that would download it; otherwise the response is allowed, as in
// the second row.
TEST(Navigation, ResponsesAreShownUnlessTheyWouldBeDownloaded) {
    struct Row {
        ResponseFacts facts;
        PolicyDecision expected;
    };
    for (const Row& row : {
             Row{{.canShowMimeType = true, .isAttachment = false}, PolicyDecision::Allow},
             Row{{.canShowMimeType = false, .isAttachment = false}, PolicyDecision::Allow},
             Row{{.canShowMimeType = true, .isAttachment = true}, PolicyDecision::Cancel},
             Row{{.canShowMimeType = false, .isAttachment = true}, PolicyDecision::Cancel},
             // A web view that downloads what it cannot show.
             Row{{.canShowMimeType = true, .downloadsWhatItCannotShow = true},
                 PolicyDecision::Allow},
             Row{{.canShowMimeType = false, .downloadsWhatItCannotShow = true},
                 PolicyDecision::Cancel},
         }) {
        // The flags print as 0 or 1 in the order type, attachment, download, which is enough to
        // tell the failing row.
        EXPECT_EQ(decideResponse(row.facts), row.expected)
            << row.facts.canShowMimeType << row.facts.isAttachment
            << row.facts.downloadsWhatItCannotShow;
    }
}

const OriginPredicate kIsLocal = [](const url::Url& url) {
    return url.origin() == "https://app.example.com";
};

// A grant needs both a kind that may be granted and a page that the predicate accepts. Other is
// denied even on the application's own page, and an empty address or about:blank is denied because
// neither has the application's origin.
TEST(Permissions, CaptureAndThePointerAreGrantedOnlyToTheApplicationsOwnPages) {
    struct Row {
        PermissionKind kind;
        const char* page;
        PermissionDecision expected;
    };
    for (const Row& row : {
             Row{PermissionKind::MediaCapture, "https://app.example.com/desktop",
                 PermissionDecision::Grant},
             Row{PermissionKind::MediaDeviceInfo, "https://app.example.com/desktop/call",
                 PermissionDecision::Grant},
             Row{PermissionKind::PointerLock, "https://app.example.com/desktop",
                 PermissionDecision::Grant},
             Row{PermissionKind::MediaCapture, "https://elsewhere.example.org/",
                 PermissionDecision::Deny},
             Row{PermissionKind::PointerLock, "https://elsewhere.example.org/",
                 PermissionDecision::Deny},
             Row{PermissionKind::MediaDeviceInfo, "http://app.example.com/desktop",
                 PermissionDecision::Deny},
             Row{PermissionKind::MediaCapture, "", PermissionDecision::Deny},
             Row{PermissionKind::MediaCapture, "about:blank", PermissionDecision::Deny},
             Row{PermissionKind::Other, "https://app.example.com/desktop",
                 PermissionDecision::Deny},
         }) {
        EXPECT_EQ(decidePermission(row.kind, row.page, kIsLocal), row.expected) << row.page;
    }
}

// Any document of the page may be the one asking: one that is not the app's, or one whose
// origin could not be read, refuses the request whatever the others are.
TEST(Permissions, EveryDocumentThePageHoldsMustBeTheApplicationsOwn) {
    struct Row {
        const char* what;
        // Origins as text. An empty string is one that could not be read, and "null" is how
        // browsers write the opaque origin of a sandboxed frame; neither may pass as local.
        std::vector<std::string> origins;
        PermissionDecision expected;
    };
    const std::string app = "https://app.example.com";
    const Row rows[] = {
        {"the app's page alone", {app}, PermissionDecision::Grant},
        {"the app with frames of its own", {app, app, app}, PermissionDecision::Grant},
        {"a frame of another site",
         {app, "https://elsewhere.example.org"},
         PermissionDecision::Deny},
        {"a frame whose origin the app may not read", {app, app, ""}, PermissionDecision::Deny},
        {"a sandboxed frame", {app, "null"}, PermissionDecision::Deny},
        {"the top document is another site's",
         {"https://elsewhere.example.org", app},
         PermissionDecision::Deny},
        {"nothing read", {}, PermissionDecision::Deny},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(decideAmongDocuments(row.origins, kIsLocal), row.expected) << row.what;
    }
}

// The two facts act independently: allowsFolders picks the action, and allowsMultiple sets
// selectMultiple for files and folders alike.
TEST(FileChooser, OptionsFollowWhatTheFieldAllows) {
    struct Row {
        FileChooserFacts facts;
        ChooserAction action;
        bool multiple;
    };
    for (const Row& row : {
             Row{{}, ChooserAction::OpenFiles, false},
             Row{{.allowsMultiple = true}, ChooserAction::OpenFiles, true},
             Row{{.allowsFolders = true}, ChooserAction::SelectFolders, false},
             Row{{.allowsMultiple = true, .allowsFolders = true},
                 ChooserAction::SelectFolders,
                 true},
         }) {
        const FileChooserOptions options = fileChooserOptions(row.facts);
        EXPECT_EQ(options.action, row.action);
        EXPECT_EQ(options.selectMultiple, row.multiple);
    }
}

// The last folder wins over the home folder for files and for folders, and home is used when no
// last folder is given. The second half checks how a folder is derived from the paths that were
// chosen.
TEST(FileChooser, OpensInTheLastUploadsFolderElseAtHome) {
    EXPECT_EQ(fileChooserOptions({.homeFolder = "/home/ada"}).startFolder, "/home/ada");
    EXPECT_EQ(fileChooserOptions({.lastFolder = "/home/ada/Receipts", .homeFolder = "/home/ada"})
                  .startFolder,
              "/home/ada/Receipts");
    EXPECT_EQ(fileChooserOptions(
                  {.allowsFolders = true, .lastFolder = "/media/usb", .homeFolder = "/home/ada"})
                  .startFolder,
              "/media/usb");

    struct Row {
        // Only the first path counts: with march.pdf in Receipts followed by a file in /tmp, the
        // result is the Receipts folder.
        std::vector<std::string> chosen;
        // Empty when no folder can be taken from the choice: nothing chosen, or a first path that
        // is empty or relative. A file directly under the root gives "/", not an empty string.
        std::optional<std::string> folder;
    };
    for (const Row& row : {
             Row{{"/home/ada/Receipts/march.pdf", "/tmp/other.pdf"}, "/home/ada/Receipts"},
             Row{{"/statement.pdf"}, "/"},
             Row{{"/home/ada/tax return 2026.txt"}, "/home/ada"},
             Row{{}, std::nullopt},
             Row{{"relative.pdf"}, std::nullopt},
             Row{{""}, std::nullopt},
         }) {
        // The check for an empty list is needed because front() on an empty vector is undefined.
        EXPECT_EQ(uploadFolder(row.chosen), row.folder)
            << (row.chosen.empty() ? "" : row.chosen.front());
    }
}

// Confirm and BeforeUnloadConfirm are answered with the same type but opposite values: an ordinary
// question gets "no", while the question asked before leaving a page gets "yes", so that the page
// cannot hold the view. A prompt gets no text at all, which differs from an empty text.
TEST(ScriptDialogs, NoneIsShownAndEachReturnsAtOnce) {
    EXPECT_EQ(answerScriptDialog(ScriptDialogKind::Alert), ScriptDialogAnswer{DismissAlert{}});
    EXPECT_EQ(answerScriptDialog(ScriptDialogKind::Confirm),
              ScriptDialogAnswer{AnswerConfirm{.confirmed = false}});
    EXPECT_EQ(answerScriptDialog(ScriptDialogKind::Prompt),
              ScriptDialogAnswer{AnswerPrompt{.text = std::nullopt}});
    EXPECT_EQ(answerScriptDialog(ScriptDialogKind::BeforeUnloadConfirm),
              ScriptDialogAnswer{AnswerConfirm{.confirmed = true}});
}

}  // namespace
}  // namespace halvardine::desktop
