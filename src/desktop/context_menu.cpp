/*
 * Decides which entries of a page's context menu stay and gives each action a fixed text name. The
 * filter works on positions: it walks the menu's actions in order, asks a per-action predicate
 * about everything except separators, and returns the indices to keep, leaving the entries
 * themselves with the caller. The naming switch is independent of the filter and supplies the
 * action names in the event printer's JSON lines. No state is kept between calls.
 */
#include "desktop/context_menu.hpp"

#include <optional>

#include "desktop/backend_decisions.hpp"

namespace halvardine::desktop {

// Names the refused actions and lets the default accept the rest, so an enumerator added later
// stays in menus until it is listed here. Separator also falls to the default and yields true, so
// keptContextMenuEntries has to deal with separators before it asks.
bool keepsContextMenuAction(ContextMenuAction action) {
    switch (action) {
        case ContextMenuAction::OpenLinkInNewWindow:
        case ContextMenuAction::OpenImageInNewWindow:
        case ContextMenuAction::OpenFrameInNewWindow:
        case ContextMenuAction::OpenVideoInNewWindow:
        case ContextMenuAction::OpenAudioInNewWindow:
        case ContextMenuAction::DownloadLinkToDisk:
        case ContextMenuAction::DownloadImageToDisk:
        case ContextMenuAction::DownloadVideoToDisk:
        case ContextMenuAction::DownloadAudioToDisk:
        case ContextMenuAction::Other:
            return false;
        default:
            return true;
    }
}

// The indices come back in ascending order without duplicates, and the result neither starts nor
// ends with a separator. For separator, copy-link, separator, download-link, separator, copy,
// separator (indices 0 to 6) the result is 1, 2, 5: 0 comes before any kept action, 3 is refused,
// 4 finds 2 already held, and 6 has nothing after it. An empty menu, or one of only separators and
// refused actions, gives an empty result.
std::vector<std::size_t> keptContextMenuEntries(std::span<const ContextMenuAction> entries) {
    std::vector<std::size_t> kept;
    // A separator is held back until a kept action follows it; a later separator before
    // that action replaces it, and one that nothing follows is never added.
    std::optional<std::size_t> pendingSeparator;
    bool anyActionKept = false;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const ContextMenuAction action = entries[index];
        if (action == ContextMenuAction::Separator) {
            // Nothing is held before the first kept action, which drops leading separators. While
            // one is held its index stays put, so a run of separators shrinks to its first.
            if (anyActionKept && !pendingSeparator) {
                pendingSeparator = index;
            }
            continue;
        }
        // A refused action leaves the held separator alone, so the separators around a wholly
        // refused group merge into one.
        if (!keepsContextMenuAction(action)) {
            continue;
        }
        // The held index is lower than the current one, so adding it first keeps the result
        // ascending; the reset stops it from being added again before the next action.
        if (pendingSeparator) {
            kept.push_back(*pendingSeparator);
            pendingSeparator.reset();
        }
        kept.push_back(index);
        anyActionKept = true;
    }
    return kept;
}

// The switch has no default, which lets a compiler warn when a new enumerator lacks a name. The
// views point at string literals and stay valid for the whole run.
std::string_view contextMenuActionName(ContextMenuAction action) {
    switch (action) {
        case ContextMenuAction::Separator:
            return "separator";
        case ContextMenuAction::OpenLink:
            return "open-link";
        case ContextMenuAction::OpenLinkInNewWindow:
            return "open-link-in-new-window";
        case ContextMenuAction::DownloadLinkToDisk:
            return "download-link-to-disk";
        case ContextMenuAction::CopyLinkToClipboard:
            return "copy-link-to-clipboard";
        case ContextMenuAction::OpenImageInNewWindow:
            return "open-image-in-new-window";
        case ContextMenuAction::DownloadImageToDisk:
            return "download-image-to-disk";
        case ContextMenuAction::CopyImageToClipboard:
            return "copy-image-to-clipboard";
        case ContextMenuAction::CopyImageUrlToClipboard:
            return "copy-image-url-to-clipboard";
        case ContextMenuAction::OpenFrameInNewWindow:
            return "open-frame-in-new-window";
        case ContextMenuAction::GoBack:
            return "go-back";
        case ContextMenuAction::GoForward:
            return "go-forward";
        case ContextMenuAction::Stop:
            return "stop";
        case ContextMenuAction::Reload:
            return "reload";
        case ContextMenuAction::Copy:
            return "copy";
        case ContextMenuAction::Cut:
            return "cut";
        case ContextMenuAction::Paste:
            return "paste";
        case ContextMenuAction::PasteAsPlainText:
            return "paste-as-plain-text";
        case ContextMenuAction::Delete:
            return "delete";
        case ContextMenuAction::SelectAll:
            return "select-all";
        case ContextMenuAction::InputMethods:
            return "input-methods";
        case ContextMenuAction::Unicode:
            return "unicode";
        case ContextMenuAction::InsertEmoji:
            return "insert-emoji";
        case ContextMenuAction::SpellingGuess:
            return "spelling-guess";
        case ContextMenuAction::NoGuessesFound:
            return "no-guesses-found";
        case ContextMenuAction::IgnoreSpelling:
            return "ignore-spelling";
        case ContextMenuAction::LearnSpelling:
            return "learn-spelling";
        case ContextMenuAction::IgnoreGrammar:
            return "ignore-grammar";
        case ContextMenuAction::FontMenu:
            return "font-menu";
        case ContextMenuAction::Bold:
            return "bold";
        case ContextMenuAction::Italic:
            return "italic";
        case ContextMenuAction::Underline:
            return "underline";
        case ContextMenuAction::Outline:
            return "outline";
        case ContextMenuAction::InspectElement:
            return "inspect-element";
        case ContextMenuAction::OpenVideoInNewWindow:
            return "open-video-in-new-window";
        case ContextMenuAction::OpenAudioInNewWindow:
            return "open-audio-in-new-window";
        case ContextMenuAction::CopyVideoLinkToClipboard:
            return "copy-video-link-to-clipboard";
        case ContextMenuAction::CopyAudioLinkToClipboard:
            return "copy-audio-link-to-clipboard";
        case ContextMenuAction::DownloadVideoToDisk:
            return "download-video-to-disk";
        case ContextMenuAction::DownloadAudioToDisk:
            return "download-audio-to-disk";
        case ContextMenuAction::ToggleMediaControls:
            return "toggle-media-controls";
        case ContextMenuAction::ToggleMediaLoop:
            return "toggle-media-loop";
        case ContextMenuAction::EnterVideoFullscreen:
            return "enter-video-fullscreen";
        case ContextMenuAction::MediaPlay:
            return "media-play";
        case ContextMenuAction::MediaPause:
            return "media-pause";
        case ContextMenuAction::MediaMute:
            return "media-mute";
        case ContextMenuAction::Other:
            return "other";
    }
    // Reached only by a value that matches no enumerator, such as one made by a cast.
    return "other";
}

}  // namespace halvardine::desktop
