/*
 * Trims the engine's context menu before it is shown. Each item is translated into the shell's own
 * action, the shared decision code answers which positions to keep, and the others are removed
 * from the engine's menu in place. When the window wants reports, the removed and the remaining
 * items are also collected with their labels and handed to it. Only the menu's top level is looked
 * at: a submenu stays or goes with the item that opens it.
 */
#include "platform/gtk/gtk_page_context_menu.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "desktop/backend_decisions.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

using desktop::ContextMenuAction;

// Translates the toolkit's item into the action the decision code knows, so that code needs no
// WebKitGTK types. The position in the menu plays no part, so the same item gives the same action
// when the menu is read a second time for the report.
ContextMenuAction actionOf(WebKitContextMenuItem* item) {
    // Separators are told apart first, because they are a kind of item and not a stock action the
    // switch could name.
    if (webkit_context_menu_item_is_separator(item)) {
        return ContextMenuAction::Separator;
    }
    switch (webkit_context_menu_item_get_stock_action(item)) {
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK:
            return ContextMenuAction::OpenLink;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW:
            return ContextMenuAction::OpenLinkInNewWindow;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK:
            return ContextMenuAction::DownloadLinkToDisk;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
            return ContextMenuAction::CopyLinkToClipboard;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW:
            return ContextMenuAction::OpenImageInNewWindow;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
            return ContextMenuAction::DownloadImageToDisk;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
            return ContextMenuAction::CopyImageToClipboard;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
            return ContextMenuAction::CopyImageUrlToClipboard;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW:
            return ContextMenuAction::OpenFrameInNewWindow;
        case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK:
            return ContextMenuAction::GoBack;
        case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD:
            return ContextMenuAction::GoForward;
        case WEBKIT_CONTEXT_MENU_ACTION_STOP:
            return ContextMenuAction::Stop;
        case WEBKIT_CONTEXT_MENU_ACTION_RELOAD:
            return ContextMenuAction::Reload;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
            return ContextMenuAction::Copy;
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
            return ContextMenuAction::Cut;
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
            return ContextMenuAction::Paste;
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
            return ContextMenuAction::PasteAsPlainText;
        case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
            return ContextMenuAction::Delete;
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            return ContextMenuAction::SelectAll;
        case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
            return ContextMenuAction::InputMethods;
        case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
            return ContextMenuAction::Unicode;
        case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
            return ContextMenuAction::InsertEmoji;
        case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
            return ContextMenuAction::SpellingGuess;
        case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
            return ContextMenuAction::NoGuessesFound;
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
            return ContextMenuAction::IgnoreSpelling;
        case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
            return ContextMenuAction::LearnSpelling;
        case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
            return ContextMenuAction::IgnoreGrammar;
        case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
            return ContextMenuAction::FontMenu;
        case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
            return ContextMenuAction::Bold;
        case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
            return ContextMenuAction::Italic;
        case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
            return ContextMenuAction::Underline;
        case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
            return ContextMenuAction::Outline;
        case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT:
            return ContextMenuAction::InspectElement;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW:
            return ContextMenuAction::OpenVideoInNewWindow;
        case WEBKIT_CONTEXT_MENU_ACTION_OPEN_AUDIO_IN_NEW_WINDOW:
            return ContextMenuAction::OpenAudioInNewWindow;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
            return ContextMenuAction::CopyVideoLinkToClipboard;
        case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
            return ContextMenuAction::CopyAudioLinkToClipboard;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK:
            return ContextMenuAction::DownloadVideoToDisk;
        case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK:
            return ContextMenuAction::DownloadAudioToDisk;
        case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
            return ContextMenuAction::ToggleMediaControls;
        case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
            return ContextMenuAction::ToggleMediaLoop;
        case WEBKIT_CONTEXT_MENU_ACTION_ENTER_VIDEO_FULLSCREEN:
            return ContextMenuAction::EnterVideoFullscreen;
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
            return ContextMenuAction::MediaPlay;
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
            return ContextMenuAction::MediaPause;
        case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE:
            return ContextMenuAction::MediaMute;
        // Items the application made itself, and stock actions without a case above, end up here.
        // They are still passed on, so the decision code settles whether they stay.
        default:
            return ContextMenuAction::Other;
    }
}

// The label the user reads. WebKitGTK for GTK 3 keeps it only on the item's GtkAction,
// which GTK has deprecated; it is read for the developer builds' report and nothing else.
std::string labelOf(WebKitContextMenuItem* item) {
    // A separator has no text to show, so it is reported with an empty label.
    if (webkit_context_menu_item_is_separator(item)) {
        return {};
    }
    // Both calls on the deprecated GtkAction have to stay between these two macros, or the build
    // warns about them. Either the action or its label may be null; both cases end as an empty
    // text, since a std::string must not be built from a null pointer.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkAction* action = webkit_context_menu_item_get_action(item);
    const char* label = action != nullptr ? gtk_action_get_label(action) : nullptr;
    G_GNUC_END_IGNORE_DEPRECATIONS
    return label != nullptr ? label : "";
}

gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                       NativeWindow* window) {
    // The two vectors are filled in step, so one index means the same item in both, and also in
    // the positions the decision code answers with. The items are copied out before anything is
    // removed, because removing an entry changes the list the menu hands out and shifts the
    // positions after it.
    const guint count = webkit_context_menu_get_n_items(menu);
    std::vector<WebKitContextMenuItem*> items;
    std::vector<ContextMenuAction> actions;
    items.reserve(count);
    actions.reserve(count);
    for (GList* entry = webkit_context_menu_get_items(menu); entry != nullptr;
         entry = entry->next) {
        auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
        items.push_back(item);
        actions.push_back(actionOf(item));
    }
    // Positions to keep, counted in the menu as the engine built it. The binary search below
    // relies on them being in ascending order.
    const std::vector<std::size_t> kept = desktop::keptContextMenuEntries(actions);

    const bool reporting = window->reportsContextMenus();
    desktop::ContextMenuReport report;
    // With four items and kept positions 0 and 2, the search finds 0 and 2 and skips them, while 1
    // and 3 are removed. The indexes stay right throughout, as they refer to the copied vector and
    // not to the shrinking menu.
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (std::ranges::binary_search(kept, index)) {
            continue;
        }
        if (reporting) {
            // The label has to be read before the removal below, after which the item's pointer
            // must not be used again. Without reporting, no label is looked up at all.
            report.removed.push_back({.action = actions[index], .label = labelOf(items[index])});
        }
        // The menu holds the only reference to the item, and drops it here.
        webkit_context_menu_remove(menu, items[index]);
    }
    if (reporting) {
        // Read back from the menu, so the report shows what the engine is left to show.
        for (GList* entry = webkit_context_menu_get_items(menu); entry != nullptr;
             entry = entry->next) {
            auto* item = WEBKIT_CONTEXT_MENU_ITEM(entry->data);
            report.kept.push_back({.action = actionOf(item), .label = labelOf(item)});
        }
        // Sent even when nothing was kept, so a menu that never appears is still reported with
        // what was taken out of it.
        window->reportContextMenu(report);
    }
    // TRUE stops the engine from showing a menu, which is what an emptied one should do.
    return kept.empty() ? TRUE : FALSE;
}

}  // namespace

void connectPageContextMenu(NativeWindow& window) {
    // The handler gets a bare pointer to the window, so the window must outlive the connection.
    g_signal_connect(window.webView(), "context-menu", G_CALLBACK(onContextMenu), &window);
}

}  // namespace halvardine::platform::gtk
