#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvardine::bridge::scripts {

// The page-call bridge script, rendered once per launch with the invoke key and
// the platform's operating-system name ("linux" on the GTK backend), and shared
// by every page of the run.
std::string renderPageCallBridge(std::string_view invokeKey, std::string_view osName);

// What the command-group scripts take from the platform.
struct CommandGroupScriptInputs {
    std::string_view osName;
    std::string_view pathSeparator = "/";
    std::string_view pathDelimiter = ":";
};

// The scripts of the command groups that have one, in registration order (path,
// event, window, webview), each wrapped in its own function scope. Rendered once
// when the groups are registered, before any window exists.
std::vector<std::string> renderCommandGroupScripts(const CommandGroupScriptInputs& inputs);

// Everything that decides the script list of one web view.
struct WebViewScriptInputs {
    std::string_view osName;
    std::string_view windowLabel;
    std::string_view webviewLabel;
    bool freezePrototypes = false;
    bool useHttpsScheme = false;
    bool zoomHotkeysEnabled = false;
    // The launch's rendered page-call bridge script (renderPageCallBridge).
    std::string_view pageCallBridge;
    // The launch's rendered command-group scripts (renderCommandGroupScripts).
    std::span<const std::string> commandGroupScripts;
};

// The ordered script list of one web view, after the message port that the web
// view layer installs ahead of it: bootstrap, page-call bridge, metadata, core bundle,
// command-group scripts and, when enabled, the zoom hot keys. Every entry is meant to run at
// document start, in the main frame only, in list order, again for every document the main frame
// loads.
std::vector<std::string> composeWebViewScripts(const WebViewScriptInputs& inputs);

// The two halves of the fallback transport's way from the page to the engine's "ipc"
// message handler (message_protocol.hpp reads what arrives there). The handler is
// registered, with a reply, in an isolated script world of the top frame only, because
// the engine tells it nothing about the frame that posted: only the shell's own script
// reaches it there.
//
// The page world's half: window.ipc.postMessage(text), which hands the text on as an
// event of the document, and throws when the text is over the message limit or the
// relay refused it. It runs at document start in the top frame, before the scripts of
// composeWebViewScripts.
std::string renderMessagePort();
// The isolated world's half, rendered with this launch's invoke key: it adds the posting
// document's address and the key to each text (readRelayedMessage splits them again),
// posts it to the handler, and hands the reply back to the page's bridge. It refuses a
// text over the limit, or over the document's budget of messages waiting for a reply
// (bridge::kDocumentMessageBudget), before it posts anything. It runs at document start
// in the top frame of that world.
std::string renderMessageRelay(std::string_view invokeKey);

enum class SideButtonAction { Press, Release };

// The mouse's back and forward side buttons, numbered as page mouse events number them.
enum class SideButton : std::uint8_t { Back = 3, Forward = 4 };

// One press or release of a side button, as the page is to see it.
struct SideButtonEvent {
    SideButtonAction action = SideButtonAction::Press;
    SideButton button = SideButton::Back;
    // Pointer position in the web view's own coordinates (points, origin top left).
    double x = 0;
    double y = 0;
    // The mouse buttons held at the time, as the page's MouseEvent.buttons mask.
    std::uint16_t buttons = 0;
    std::uint32_t clickCount = 1;
    bool ctrlKey = false;
    bool metaKey = false;
    bool shiftKey = false;
    bool altKey = false;
};

// The script that replays a side-button press or release in the page and, for a
// release the page did not cancel, navigates its history. The values enter it as
// one script literal; each coordinate is clamped to 0 ... 4294967295 and
// truncated to a whole number first.
std::string renderSideButtonScript(const SideButtonEvent& event);

}  // namespace halvardine::bridge::scripts
