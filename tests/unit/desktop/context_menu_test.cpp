/*
 * Checks which entries of a web view's context menu are kept for the desktop window. The tables
 * pass a list of actions to kept(), which runs keptContextMenuEntries and turns the positions it
 * returns back into actions, so that input and expected output read alike. One test looks at the
 * raw positions instead, and the last one walks the enumeration to compare the actions' names. The
 * tests share no state and can run in any order.
 */
#include "desktop/context_menu.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "desktop/backend_decisions.hpp"

namespace halvardine::desktop {
namespace {

using enum ContextMenuAction;

// Looks each returned position up in the menu it came from. at() throws on a position past the
// end, so a wrong index fails the test instead of reading beyond the vector.
std::vector<ContextMenuAction> kept(const std::vector<ContextMenuAction>& menu) {
    std::vector<ContextMenuAction> actions;
    for (const std::size_t index : keptContextMenuEntries(menu)) {
        actions.push_back(menu.at(index));
    }
    return actions;
}

TEST(ContextMenu, KeepsWhatWorksInTheWindowAndDropsNewWindowsAndDownloads) {
    struct Case {
        const char* what;
        std::vector<ContextMenuAction> menu;
        std::vector<ContextMenuAction> expected;
    };
    // The spelling case expects its input back unchanged, both SpellingGuess entries included:
    // repeated actions are not merged. Other goes even from between two kept entries, and no
    // separator takes its place.
    const std::vector<Case> cases = {
        {"a link",
         {OpenLink, OpenLinkInNewWindow, DownloadLinkToDisk, CopyLinkToClipboard},
         {OpenLink, CopyLinkToClipboard}},
        {"an image in a link",
         {OpenLink, OpenLinkInNewWindow, DownloadLinkToDisk, CopyLinkToClipboard, Separator,
          OpenImageInNewWindow, DownloadImageToDisk, CopyImageToClipboard, CopyImageUrlToClipboard},
         {OpenLink, CopyLinkToClipboard, Separator, CopyImageToClipboard, CopyImageUrlToClipboard}},
        {"a video",
         {OpenVideoInNewWindow, DownloadVideoToDisk, CopyVideoLinkToClipboard, Separator,
          ToggleMediaControls, ToggleMediaLoop, EnterVideoFullscreen, Separator, MediaPlay,
          MediaMute},
         {CopyVideoLinkToClipboard, Separator, ToggleMediaControls, ToggleMediaLoop,
          EnterVideoFullscreen, Separator, MediaPlay, MediaMute}},
        {"an audio element",
         {OpenAudioInNewWindow, DownloadAudioToDisk, CopyAudioLinkToClipboard, Separator,
          MediaPause},
         {CopyAudioLinkToClipboard, Separator, MediaPause}},
        {"a misspelt word in a text field",
         {SpellingGuess, SpellingGuess, Separator, IgnoreSpelling, LearnSpelling, Separator, Cut,
          Copy, Paste, PasteAsPlainText, Delete, Separator, SelectAll, Separator, InsertEmoji,
          InputMethods, Unicode},
         {SpellingGuess, SpellingGuess, Separator, IgnoreSpelling, LearnSpelling, Separator, Cut,
          Copy, Paste, PasteAsPlainText, Delete, Separator, SelectAll, Separator, InsertEmoji,
          InputMethods, Unicode}},
        {"a frame's background",
         {GoBack, GoForward, Reload, Separator, OpenFrameInNewWindow, InspectElement},
         {GoBack, GoForward, Reload, Separator, InspectElement}},
        {"an entry nobody named", {Copy, Other, SelectAll}, {Copy, SelectAll}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kept(c.menu), c.expected) << c.what;
    }
}

TEST(ContextMenu, RemovingEntriesLeavesNoSeparatorAtAnEndOrTwoInARow) {
    struct Case {
        std::vector<ContextMenuAction> menu;
        std::vector<ContextMenuAction> expected;
    };
    // In the fourth case the dropped download leaves two separators side by side, and one of them
    // goes. The fifth has such a pair from the start, so the tidying also covers menus from which
    // no action was dropped.
    const std::vector<Case> cases = {
        // What only dropped entries preceded or followed is dropped with them.
        {{OpenImageInNewWindow, Separator, Copy}, {Copy}},
        {{Copy, Separator, DownloadImageToDisk}, {Copy}},
        {{Separator, Copy, Separator}, {Copy}},
        // Two groups whose middle one went are divided once.
        {{Copy, Separator, DownloadLinkToDisk, Separator, Paste}, {Copy, Separator, Paste}},
        {{Copy, Separator, Separator, Paste}, {Copy, Separator, Paste}},
        // Nothing left: the menu is empty, separators and all.
        {{OpenLinkInNewWindow, Separator, DownloadLinkToDisk}, {}},
        {{Separator}, {}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kept(c.menu), c.expected);
    }
}

TEST(ContextMenu, ReportsKeptEntriesByPositionInOrder) {
    // Position 0 is a leading separator and position 2 opens a new window, so 1, 3 and 4 remain.
    // The numbers refer to the menu as passed in, not to the shortened one.
    const std::vector<ContextMenuAction> menu = {Separator, OpenLink, OpenLinkInNewWindow,
                                                 Separator, Copy};
    EXPECT_EQ(keptContextMenuEntries(menu), (std::vector<std::size_t>{1, 3, 4}));
}

TEST(ContextMenu, EveryActionHasANameOfItsOwn) {
    std::set<std::string_view> names;
    // The walk needs Separator to be the lowest value and Other the highest, without gaps; an
    // action outside that range would go unchecked.
    for (auto action = static_cast<int>(Separator); action <= static_cast<int>(Other); ++action) {
        const std::string_view name = contextMenuActionName(static_cast<ContextMenuAction>(action));
        // second is false when the name is already in the set. The set holds views, so the text
        // behind a name has to outlive the step that fetched it.
        EXPECT_TRUE(names.insert(name).second) << name;
    }
}

}  // namespace
}  // namespace halvardine::desktop
