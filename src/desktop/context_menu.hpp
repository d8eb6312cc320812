#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace halvardine::desktop {

// The entries the web engine puts in a page's context menu, as the shell tells them
// apart. A backend maps its engine's stock actions onto these; whatever it cannot name is
// Other.
enum class ContextMenuAction {
    Separator,
    OpenLink,
    OpenLinkInNewWindow,
    DownloadLinkToDisk,
    CopyLinkToClipboard,
    OpenImageInNewWindow,
    DownloadImageToDisk,
    CopyImageToClipboard,
    CopyImageUrlToClipboard,
    OpenFrameInNewWindow,
    GoBack,
    GoForward,
    Stop,
    Reload,
    Copy,
    Cut,
    Paste,
    PasteAsPlainText,
    Delete,
    SelectAll,
    InputMethods,
    Unicode,
    InsertEmoji,
    SpellingGuess,
    NoGuessesFound,
    IgnoreSpelling,
    LearnSpelling,
    IgnoreGrammar,
    FontMenu,
    Bold,
    Italic,
    Underline,
    Outline,
    InspectElement,
    OpenVideoInNewWindow,
    OpenAudioInNewWindow,
    CopyVideoLinkToClipboard,
    CopyAudioLinkToClipboard,
    DownloadVideoToDisk,
    DownloadAudioToDisk,
    ToggleMediaControls,
    ToggleMediaLoop,
    EnterVideoFullscreen,
    MediaPlay,
    MediaPause,
    MediaMute,
    Other,
};

// Whether an entry with this action does something in the shell's window. The shell
// refuses every new window and every download, so the entries that would open one or
// start one are dead and go; so does anything the backend could not name, whose effect
// nobody has checked. Editing, clipboard, spelling, media and navigation entries stay.
bool keepsContextMenuAction(ContextMenuAction action);

// A stable lower-case name for the action, such as "open-link-in-new-window".
std::string_view contextMenuActionName(ContextMenuAction action);

// One entry of a menu as it was shown: its action and the label the user read, with the
// toolkit's mnemonic marks (for a spelling guess, the word it proposes).
struct ContextMenuItem {
    ContextMenuAction action;
    std::string label;
};

// What the shell made of one context menu: the entries it kept, in order, and those it
// took out. Developer builds print it; nothing else reads it.
struct ContextMenuReport {
    std::vector<ContextMenuItem> kept;
    std::vector<ContextMenuItem> removed;
};

}  // namespace halvardine::desktop
