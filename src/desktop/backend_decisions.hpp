#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "bridge/message_protocol.hpp"
#include "desktop/address_handoff.hpp"
#include "desktop/backend_events.hpp"
#include "desktop/context_menu.hpp"
#include "desktop/file_drag_tracker.hpp"
#include "desktop/offline_page.hpp"
#include "desktop/page_keys.hpp"
#include "url/url.hpp"

// The questions a backend may put to the portable core while it translates its toolkit's
// signals, all in one place. Each answers from plain facts the backend reads off the
// toolkit, keeps nothing between calls and may be asked on the main thread at any time;
// the backend carries the answer out and keeps no rules of its own. The two pieces with
// state a backend keeps, one of each per window, are a FileDragTracker
// (file_drag_tracker.hpp, included here), which orders the toolkit's drag signals into the
// facts the shell is told, and an AddressHandoff (address_handoff.hpp), which tells which
// mail and phone addresses the user followed.
//
// Two behaviours need no decision and live in a backend as absences: the document title
// is never observed (the window keeps the title of its settings whatever the page sets),
// and the engine's request for a new web view is answered with none, so nothing ever opens
// a new window.
namespace halvardine::desktop {

// Navigations, responses, downloads and printing (web_view_rules.cpp).

enum class NavigationKind {
    // A navigation of the page or a frame: link, form, script or redirect.
    SameView,
    // A link with a new-window target (GTK: WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION).
    NewWindow,
    // A request the web view would turn into a download.
    Download,
};

struct NavigationRequest {
    std::string_view address;
    NavigationKind kind = NavigationKind::SameView;
};

// A rule that may refuse a navigation to a parsed address. The shell registers none; the
// parameter exists so that one can be added without changing the decision's shape.
using NavigationVeto = std::function<bool(const url::Url&)>;

// Every navigation in the same view is allowed, to any origin and any scheme, and so is an
// address that does not parse. There is no download handler and no new-window rule, so
// downloads and new-window requests are cancelled. A mail or phone address, which no web
// view can show, is allowed too, and its load fails and keeps the page; so that following
// one is not a dead end, the backend's AddressHandoff (address_handoff.hpp, included here)
// then hands it to the desktop when the user followed it in the main frame.
PolicyDecision decideNavigation(const NavigationRequest& request,
                                std::span<const NavigationVeto> vetoes = {});

struct ResponseFacts {
    // GTK: webkit_response_policy_decision_is_mime_type_supported.
    bool canShowMimeType = true;
    // A Content-Disposition of "attachment": the web view would download it.
    bool isAttachment = false;
    // The web view turns a response of a type it cannot show into a download once it is let
    // through (WebKitGTK does); a web view that shows nothing for such a response does not.
    bool downloadsWhatItCannotShow = false;
};

// Responses are shown where they are, also those of a type the web view cannot show where
// it shows nothing for those; only a response that would become a download is cancelled.
// A response for the main frame's document is put to the shell first
// (EventSink::documentResponse), which may cancel a server error of the frontend, or its
// refusal of a request whose headers are too large.
PolicyDecision decideResponse(const ResponseFacts& response);

// A download that started without a decision first (GTK: a link with a download attribute
// goes straight to the web context's download-started). There is no download handler, so
// it is always cancelled.
PolicyDecision decideDownloadStarted();

// The web view's own request to print (GTK: the web view's "print" signal), which the
// engine makes for print() in a frame, where the bridge's print does not reach, and for the
// Print button and Ctrl+P of its built-in PDF viewer. The shell prints nothing, so it is
// always cancelled: the print dialog's "Print to File" would otherwise write the document
// to disk past the refusal of downloads.
PolicyDecision decidePrintRequest();

// Upload fields (web_view_rules.cpp).

struct FileChooserFacts {
    // GTK: webkit_file_chooser_request_get_select_multiple.
    bool allowsMultiple = false;
    // The field asks for folders (a "webkitdirectory" input). WebKitGTK does not report
    // this, so its backend passes false.
    bool allowsFolders = false;
    // The folder of this launch's last upload (uploadFolder), while it is still a folder.
    std::optional<std::string_view> lastFolder;
    // The user's home folder.
    std::string_view homeFolder;
};

enum class ChooserAction { OpenFiles, SelectFolders };

struct FileChooserOptions {
    ChooserAction action = ChooserAction::OpenFiles;
    bool selectMultiple = false;
    // The dialog's title, where the desktop shows one.
    std::string_view title;
    // The folder the dialog shows first.
    std::string_view startFolder;
};

// The options of the desktop's open dialog, shown modally, for an upload field. Confirming answers
// the field with the chosen paths; cancelling, or confirming nothing, answers it with none (GTK:
// webkit_file_chooser_request_cancel). The dialog opens where the user's files are, as a
// browser's does: in the folder of the last upload of this launch, else in the home folder,
// never in a list of recent files, which is empty on a new account.
FileChooserOptions fileChooserOptions(const FileChooserFacts& facts);

// The folder an upload took its files from, for the next dialog to open in: the one that
// holds the first chosen path. Nothing when nothing was chosen or the path names no folder.
std::optional<std::string> uploadFolder(std::span<const std::string> chosenPaths);

// Script dialogs (web_view_rules.cpp).

enum class ScriptDialogKind { Alert, Confirm, Prompt, BeforeUnloadConfirm };

// alert() returns at once.
struct DismissAlert {
    friend bool operator==(const DismissAlert&, const DismissAlert&) = default;
};
struct AnswerConfirm {
    bool confirmed = false;
    friend bool operator==(const AnswerConfirm&, const AnswerConfirm&) = default;
};
// An absent text makes prompt() return null.
struct AnswerPrompt {
    std::optional<std::string> text;
    friend bool operator==(const AnswerPrompt&, const AnswerPrompt&) = default;
};
using ScriptDialogAnswer = std::variant<DismissAlert, AnswerConfirm, AnswerPrompt>;

// The shell shows no dialog for the page: the backend answers the request itself (GTK:
// returns TRUE from script-dialog after applying the answer). A confirmation counts as
// cancelled and a prompt as dismissed. Leaving a page that asks before unloading goes
// ahead, since there is no panel in which the user could agree to stay.
ScriptDialogAnswer answerScriptDialog(ScriptDialogKind kind);

// The page's context menu (context_menu.cpp).

// The entries of a menu that stay, by their position in it: every action kept, and a
// separator only where it still divides two kept actions, once, so that removing entries
// never leaves a separator at either end or two in a row.
std::vector<std::size_t> keptContextMenuEntries(std::span<const ContextMenuAction> entries);

// Keys the page saw (page_keys.cpp): readPageKey reads what the shell's key script
// reported of a key the user pressed, and historyStepFor tells whether it moves through
// the page's history (page_keys.hpp, included here).

// The engine's limits and languages, set once for every web view (page_memory_limit.cpp,
// spell_checking.cpp).

// How much memory the page's process may use before the engine ends it, and how often
// the engine looks.
struct PageMemoryLimit {
    std::uint64_t megabytes = 0;
    std::chrono::seconds pollInterval{0};
    friend bool operator==(const PageMemoryLimit&, const PageMemoryLimit&) = default;
};

// The limit for a machine with this much physical memory: half of it, at least 1 GB so
// that a large document still fits and at most 4 GB, and never more than three quarters
// of the machine, so that a page can never take the whole of it. A developer build may
// give its own limit (non-zero), low enough for a test page to reach quickly; the engine
// then looks every second rather than every five.
PageMemoryLimit pageMemoryLimit(std::uint64_t physicalMegabytes,
                                std::uint64_t developerMegabytes = 0);

// The locale variables that name the user's languages, as the environment has them;
// absent when unset.
struct LocaleVariables {
    std::optional<std::string_view> language;    // LANGUAGE
    std::optional<std::string_view> lcAll;       // LC_ALL
    std::optional<std::string_view> lcMessages;  // LC_MESSAGES
    std::optional<std::string_view> lang;        // LANG
};

// The languages the page's text fields are spell checked in, most preferred first, as
// dictionary names such as "en_US" or "de": the colon-separated list in LANGUAGE, then the
// locale that messages are shown in (LC_ALL, else LC_MESSAGES, else LANG, the first that
// is set and not empty). Encodings and modifiers are dropped ("de_DE.UTF-8@euro" is
// "de_DE"), the "C" and "POSIX" locales name no language, and each language is named once.
// When none is left, American English, whose dictionary the package recommends.
std::vector<std::string> spellCheckingLanguages(const LocaleVariables& variables);

// The desktop's appearance (window_notifications.cpp).

// The desktop's colour preference, strongest first:
//  1. the settings portal's "color-scheme": 1 is dark, 2 is light;
//  2. without a portal, before it answered, or with any other value (0 is "no
//     preference"): GTK's gtk-application-prefer-dark-theme set means dark;
//  3. otherwise a GTK theme whose name ends in "-dark" means dark, and any other light.
// GTK 3 does not follow the portal by itself, so the backend reads all three and lets
// this decide, and reports the result as a DesktopThemeRead.
Theme themeFromDesktop(std::optional<std::uint32_t> portalColorScheme, bool gtkPrefersDark,
                       std::string_view themeName);

// The shell's offline page (offline_page.cpp): the action a press of its button asks for
// is readOfflinePageAction (offline_page.hpp, included here), from the name the backend's
// script posted, the button's data-shell-action.

// The fallback transport's messages (bridge/message_protocol.cpp).

// What the shell's relay script posted to the "ipc" message handler, split into the
// ScriptMessage that EventSink::scriptMessage takes; nothing when the text did not come
// from the relay, and then the message is left without a reply. The relay, and the page
// world's half of the way to it, are bridge::scripts::renderMessageRelay and
// renderMessagePort (bridge/scripts/page_scripts.hpp).
using bridge::readRelayedMessage;
// A posted text longer than this, in UTF-16 code units, is over the limit before it is
// converted: the backend reports it as a ScriptMessage marked overLimit, without copying
// anything of it out of the engine.
using bridge::kMaxRelayedLength;

}  // namespace halvardine::desktop
