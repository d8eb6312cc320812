/*
 * Fills script templates with the launch's, the platform's or one web view's values and returns
 * the finished text. renderPageCallBridge and renderCommandGroupScripts run first, and their
 * results come back through WebViewScriptInputs for composeWebViewScripts to copy into a view's
 * list. The message port and relay are rendered apart from that list, and the side-button script
 * is rendered from a single event. Data goes in through value() as a literal, while raw() is kept
 * for text that is already script.
 */
#include "bridge/scripts/page_scripts.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "bridge/channel.hpp"
#include "bridge/message_protocol.hpp"
#include "bridge/scripts/script_renderer.hpp"
#include "bridge/wire_format.hpp"
#include "embedded_scripts.hpp"

namespace halvardine::bridge::scripts {
namespace {

// The page talks to the bridge directly; this build has no isolating frame.
const nlohmann::json kPagePattern = {{"pattern", "brownfield"}};

// Keeps the script's top-level declarations out of the page's global scope. The closing text
// follows on the same line, so a script must not end in a line comment without a line break.
std::string wrapInFunctionScope(std::string_view script) {
    return "(function () { " + std::string(script) + " })();";
}

std::string renderCoreBundle(const WebViewScriptInputs& inputs) {
    // When freezing is off the substitution stays, with empty text, so the placeholder still
    // disappears from the bundle.
    const std::string freezePrototype =
        inputs.freezePrototypes ? std::string(kFreezePrototypeJs) : std::string();
    const std::string pattern = render(kPatternJs, {value("pattern", kPagePattern)});
    const std::string core =
        render(kCoreJs, {value("os_name", inputs.osName),
                         value("protocol_scheme", inputs.useHttpsScheme ? "https" : "http")});
    // Order matters here: render also searches text that earlier substitutions inserted, so a
    // later placeholder inside an earlier script is filled as well.
    return render(kCoreBundleJs,
                  {
                      raw("pattern_script", pattern),
                      raw("ipc_script", std::string(kDispatcherJs)),
                      raw("core_script", core),
                      raw("event_initialization_script", std::string(kEventDispatcherJs)),
                      raw("freeze_prototype", freezePrototype),
                  });
}

// The labels enter as JSON strings, which are script text as they stand.
std::string renderMetadata(const WebViewScriptInputs& inputs) {
    // dumpLenient brings its own double quotes, so a label main enters as "main", and invalid
    // UTF-8 in a label does not make the rendering fail.
    return render(kMetadataJs,
                  {raw("window_label", dumpLenient(nlohmann::json(inputs.windowLabel))),
                   raw("webview_label", dumpLenient(nlohmann::json(inputs.webviewLabel)))});
}

// A coordinate as the page is told it: a whole number of points, never negative,
// and small enough for the engine's integer event coordinates.
std::uint32_t pagePosition(double coordinate) {
    // NaN passes through std::clamp unchanged, because its comparisons are false, so it has to
    // leave before the cast.
    if (std::isnan(coordinate)) {
        return 0;
    }
    // Clamping comes first because casting an out-of-range double to an integer is undefined. Thus
    // -3.5 gives 0, 12.9 gives 12 and infinity gives 4294967295.
    return static_cast<std::uint32_t>(std::trunc(std::clamp(coordinate, 0.0, 4294967295.0)));
}

}  // namespace

std::string renderPageCallBridge(std::string_view invokeKey, std::string_view osName) {
    // The function text goes in first, so the three values after it also reach placeholders inside
    // that text.
    return render(kPageCallBridgeJs,
                  {
                      raw("process_ipc_message_fn", std::string(kProcessIpcMessageJs)),
                      value("os_name", osName),
                      value("fetch_channel_data_command", kFetchChannelDataCommand),
                      value("invoke_key", invokeKey),
                  });
}

std::vector<std::string> renderCommandGroupScripts(const CommandGroupScriptInputs& inputs) {
    return {
        wrapInFunctionScope(render(kPathGroupJs, {value("sep", inputs.pathSeparator),
                                                  value("delimiter", inputs.pathDelimiter)})),
        wrapInFunctionScope(kEventGroupJs),
        wrapInFunctionScope(render(kWindowDragRegionJs, {value("os_name", inputs.osName)})),
        wrapInFunctionScope(kWebviewPrintJs),
    };
}

std::vector<std::string> composeWebViewScripts(const WebViewScriptInputs& inputs) {
    // The list owns copies, so the views in inputs need to live only for this call.
    std::vector<std::string> scripts{
        std::string(kBootstrapJs),
        std::string(inputs.pageCallBridge),
        renderMetadata(inputs),
        renderCoreBundle(inputs),
    };
    scripts.insert(scripts.end(), inputs.commandGroupScripts.begin(),
                   inputs.commandGroupScripts.end());
    if (inputs.zoomHotkeysEnabled) {
        scripts.push_back(render(kZoomHotkeysJs, {value("os_name", inputs.osName)}));
    }
    return scripts;
}

std::string renderMessagePort() {
    // The relay is rendered with the same constant, which keeps both halves refusing at one limit.
    return render(kMessagePortJs, {value("max_message_length", kMaxMessageBytes)});
}

std::string renderMessageRelay(std::string_view invokeKey) {
    // Pairs that start with a string make a JSON object, so the template receives both limits as
    // one literal.
    const nlohmann::json budget = {{"messages", kDocumentMessageBudget.messages},
                                   {"length", kDocumentMessageBudget.length}};
    return render(kMessageRelayJs,
                  {value("invoke_key", invokeKey), value("max_message_length", kMaxMessageBytes),
                   value("document_budget", budget)});
}

std::string renderSideButtonScript(const SideButtonEvent& event) {
    // Pressing Back at (12.9, -3) gives type "mousedown", button 3, x 12 and y 0.
    const nlohmann::json init = {
        {"type", event.action == SideButtonAction::Press ? "mousedown" : "mouseup"},
        {"button", static_cast<int>(event.button)},
        {"buttons", event.buttons},
        {"detail", event.clickCount},
        {"x", pagePosition(event.x)},
        {"y", pagePosition(event.y)},
        {"ctrlKey", event.ctrlKey},
        {"metaKey", event.metaKey},
        {"shiftKey", event.shiftKey},
        {"altKey", event.altKey},
    };
    return render(kSideButtonJs, {value("side_button_event", init)});
}

}  // namespace halvardine::bridge::scripts
