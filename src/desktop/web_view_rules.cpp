/*
 * Decides how the web view's requests are answered: navigations, responses, downloads, printing,
 * permissions, file choosers and script dialogs. Each function works from its arguments alone and
 * keeps no state, so the caller carries out the answer. The two permission looks share one test
 * for a local address, which keeps their idea of the application's origin the same.
 */
#include "desktop/web_view_rules.hpp"

#include <algorithm>
#include <filesystem>

#include "desktop/backend_decisions.hpp"

namespace halvardine::desktop {

PolicyDecision decideNavigation(const NavigationRequest& request,
                                std::span<const NavigationVeto> vetoes) {
    // Only navigation within the same view can go on; any other kind is cancelled before its
    // address is looked at.
    if (request.kind != NavigationKind::SameView) {
        return PolicyDecision::Cancel;
    }
    const auto url = url::Url::parse(request.address);
    if (!url) {
        return PolicyDecision::Allow;
    }
    // The first veto that objects ends the search, so later ones may not be called and must not
    // count on seeing every address. With no vetoes the navigation is allowed.
    const bool vetoed =
        std::any_of(vetoes.begin(), vetoes.end(), [&](const auto& veto) { return veto(*url); });
    return vetoed ? PolicyDecision::Cancel : PolicyDecision::Allow;
}

PolicyDecision decideResponse(const ResponseFacts& response) {
    // An attachment is cancelled even when its type could be shown. A type that cannot be shown is
    // cancelled only when the response would turn into a download; otherwise it is allowed
    // through.
    const bool wouldDownload =
        response.isAttachment || (!response.canShowMimeType && response.downloadsWhatItCannotShow);
    return wouldDownload ? PolicyDecision::Cancel : PolicyDecision::Allow;
}

PolicyDecision decideDownloadStarted() {
    return PolicyDecision::Cancel;
}

PolicyDecision decidePrintRequest() {
    return PolicyDecision::Cancel;
}

namespace {

// Text that does not parse is not local, and the predicate is not called for it.
bool isLocalAddress(std::string_view address, const OriginPredicate& isLocalOrigin) {
    const auto parsed = url::Url::parse(address);
    return parsed && isLocalOrigin(*parsed);
}

}  // namespace

PermissionDecision decidePermission(PermissionKind kind, std::string_view committedPage,
                                    const OriginPredicate& isLocalOrigin) {
    if (kind == PermissionKind::Other) {
        return PermissionDecision::Deny;
    }
    return isLocalAddress(committedPage, isLocalOrigin) ? PermissionDecision::Grant
                                                        : PermissionDecision::Deny;
}

PermissionDecision decideAmongDocuments(std::span<const std::string> documentOrigins,
                                        const OriginPredicate& isLocalOrigin) {
    // all_of is true for an empty range, so without the emptiness test a list with no documents
    // would be granted.
    const bool allLocal =
        !documentOrigins.empty() &&
        std::all_of(documentOrigins.begin(), documentOrigins.end(), [&](const std::string& origin) {
            return isLocalAddress(origin, isLocalOrigin);
        });
    return allLocal ? PermissionDecision::Grant : PermissionDecision::Deny;
}

FileChooserOptions fileChooserOptions(const FileChooserFacts& facts) {
    const std::string_view startFolder = facts.lastFolder.value_or(facts.homeFolder);
    // Choosing folders takes precedence: when the page allows them, the chooser selects folders
    // and offers no files.
    if (facts.allowsFolders) {
        return {.action = ChooserAction::SelectFolders,
                .selectMultiple = facts.allowsMultiple,
                .title = facts.allowsMultiple ? "Select Folders" : "Select Folder",
                .startFolder = startFolder};
    }
    return {.action = ChooserAction::OpenFiles,
            .selectMultiple = facts.allowsMultiple,
            .title = facts.allowsMultiple ? "Open Files" : "Open File",
            .startFolder = startFolder};
}

std::optional<std::string> uploadFolder(std::span<const std::string> chosenPaths) {
    if (chosenPaths.empty()) {
        return std::nullopt;
    }
    // Only the first path counts: "/home/a/x.txt" gives "/home/a". A bare "x.txt" has an empty
    // parent and gives nothing, as does any relative path.
    const std::filesystem::path folder = std::filesystem::path(chosenPaths.front()).parent_path();
    if (folder.empty() || !folder.is_absolute()) {
        return std::nullopt;
    }
    return folder.string();
}

ScriptDialogAnswer answerScriptDialog(ScriptDialogKind kind) {
    switch (kind) {
        case ScriptDialogKind::Alert:
            return DismissAlert{};
        case ScriptDialogKind::Confirm:
            return AnswerConfirm{.confirmed = false};
        case ScriptDialogKind::Prompt:
            return AnswerPrompt{};
        case ScriptDialogKind::BeforeUnloadConfirm:
            // Unlike an ordinary confirm, which is answered no, this one is answered yes, so a
            // page's unload handler cannot keep the view from leaving it.
            return AnswerConfirm{.confirmed = true};
    }
    // Reached only if the value is none of the enumerators above.
    return DismissAlert{};
}

}  // namespace halvardine::desktop
