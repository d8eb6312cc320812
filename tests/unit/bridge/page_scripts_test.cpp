/*
 * Renders the bridge's page scripts and checks them as text, mostly by searching for exact
 * fragments; no JavaScript runs here. The first tests pin how render replaces placeholders, which
 * the later searches for leftover markers build on. The WebViewScripts tests feed a rendered page
 * call bridge and the command group scripts into composeWebViewScripts and check positions in the
 * returned list. The side-button test instead parses the event's JSON back out of the script.
 */
#include "bridge/scripts/page_scripts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "bridge/scripts/script_renderer.hpp"
#include "embedded_scripts.hpp"

namespace halvardine::bridge::scripts {
namespace {

using nlohmann::json;

TEST(ScriptRenderer, ReplacesEveryOccurrenceInSubstitutionOrder) {
    // A later substitution also sees the text that an earlier one inserted.
    EXPECT_EQ(
        render("__RAW_a__ __TEMPLATE_b__ __RAW_a__", {raw("a", "[__TEMPLATE_b__]"), value("b", 1)}),
        "[JSON.parse('1')] JSON.parse('1') [JSON.parse('1')]");
    // The same kind of pair in the other order: b is done before a inserts its text, so the
    // inserted placeholder stays. A raw part must be listed before the values used inside it.
    EXPECT_EQ(render("__TEMPLATE_b__ __RAW_a__", {value("b", 1), raw("a", "__TEMPLATE_b__")}),
              "JSON.parse('1') __TEMPLATE_b__");
    // A substitution whose placeholder does not occur changes nothing and is no error.
    EXPECT_EQ(render("no placeholder", {value("b", 1)}), "no placeholder");
}

TEST(ScriptRenderer, ValuesBecomeLiteralsAndScriptTextStaysVerbatim) {
    // Two layers of escaping apply: JSON doubles the backslash and escapes the quotes, then the
    // single-quoted script literal doubles those backslashes and escapes the apostrophe. One
    // backslash ends up as four.
    EXPECT_EQ(render("__TEMPLATE_s__", {value("s", "it's a \\ \"quote\"")}),
              R"(JSON.parse('"it\'s a \\\\ \\"quote\\""'))");
    EXPECT_EQ(render("__RAW_s__", {raw("s", "it's a \\")}), "it's a \\");
    // The line break has to become \n, since a single-quoted script string cannot span lines. The
    // input is not valid JSON, so the text is evidently quoted without being parsed.
    EXPECT_EQ(scriptLiteralOfJsonText("{\"a\":\n'x'}"), R"(JSON.parse('{"a":\n\'x\'}'))");
}

TEST(PageCallBridge, CarriesTheKeyAndPlatformAsLiteralsAndTheEncoderVerbatim) {
    // Invoke keys never hold a quote or backslash; the literal form applies all the same.
    const std::string script = renderPageCallBridge("k3y.-:+=^!/*?&<>()[]", "linux");
    EXPECT_NE(script.find("const invokeKey = JSON.parse('\"k3y.-:+=^!/*?&<>()[]\"')"),
              std::string::npos);
    EXPECT_NE(script.find("const osName = JSON.parse('\"linux\"')"), std::string::npos);
    EXPECT_NE(script.find("JSON.parse('\"plugin:__SHELL_CHANNEL__|fetch\"')"), std::string::npos);
    EXPECT_NE(script.find(kProcessIpcMessageJs), std::string::npos);
    // render leaves an unmatched placeholder in place without complaint, so a leftover marker is
    // the sign of a missing substitution.
    EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos);
    EXPECT_EQ(script.find("__RAW_"), std::string::npos);
}

TEST(MessageRelay, CarriesTheKeyAndTheBoundsAsLiteralsAndPostsWhatItsReaderSplits) {
    const std::string relay = renderMessageRelay("k3y.-:+=^!/*?&<>()[]");
    const std::string port = renderMessagePort();
    EXPECT_NE(relay.find("const invokeKey = JSON.parse('\"k3y.-:+=^!/*?&<>()[]\"')"),
              std::string::npos);
    // Both halves refuse by the reader's own limit, and the relay by the document's budget.
    const std::string maxLength = "const maxLength = JSON.parse('16777216')";
    EXPECT_NE(relay.find(maxLength), std::string::npos);
    EXPECT_NE(port.find(maxLength), std::string::npos);
    EXPECT_NE(relay.find("const budget = JSON.parse('{\"length\":16777216,\"messages\":256}')"),
              std::string::npos);
    for (const std::string& script : {relay, port}) {
        EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos);
    }
    // The address and the key each end with a line break, as readRelayedMessage expects.
    EXPECT_NE(relay.find("post(location.href + '\\n' + invokeKey + '\\n' + text)"),
              std::string::npos);
    // Both halves meet on the same event of the document.
    EXPECT_NE(relay.find("'__shell_ipc_message__'"), std::string::npos);
    EXPECT_NE(port.find("'__shell_ipc_message__'"), std::string::npos);
}

class WebViewScripts : public testing::Test {
  protected:
    // Both are members so that they outlive what inputs() returns, even if the inputs merely refer
    // to them.
    const std::string bridge = renderPageCallBridge("01234567890123456789", "linux");
    const std::vector<std::string> groups = renderCommandGroupScripts({.osName = "linux"});

    // The quote in the webview label makes missing escaping visible. Tests set flags on their own
    // result, so no setting carries over to another call.
    WebViewScriptInputs inputs() const {
        return {.osName = "linux",
                .windowLabel = "main",
                .webviewLabel = "web\"view",
                .pageCallBridge = bridge,
                .commandGroupScripts = groups};
    }
};

TEST_F(WebViewScripts, ComposesTheListInInstallationOrder) {
    const auto scripts = composeWebViewScripts(inputs());
    // Bootstrap, page call bridge, metadata and core bundle take slots 0 to 3 and the groups
    // follow, so four groups give 8 scripts. The assertion stops the test before the fixed indexes
    // below could run past the end.
    ASSERT_EQ(scripts.size(), 4 + groups.size());
    EXPECT_EQ(scripts[0], kBootstrapJs);
    EXPECT_EQ(scripts[1], bridge);
    // Labels enter the metadata as plain JSON strings.
    EXPECT_NE(scripts[2].find(R"(currentWindow: { label: "main" })"), std::string::npos);
    EXPECT_NE(scripts[2].find(R"(currentWebview: { label: "web\"view" })"), std::string::npos);
    EXPECT_TRUE(std::equal(groups.begin(), groups.end(), scripts.begin() + 4));
    for (const std::string& script : scripts) {
        EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos) << script;
        EXPECT_EQ(script.find("__RAW_"), std::string::npos) << script;
    }
}

TEST_F(WebViewScripts, CoreBundleHoldsItsPartsInOrderAndFreezesOnlyWhenAsked) {
    for (const bool freeze : {false, true}) {
        auto request = inputs();
        request.freezePrototypes = freeze;
        request.useHttpsScheme = true;
        const std::string bundle = composeWebViewScripts(request)[3];
        const std::vector<std::string_view> parts = {
            "Object.freeze(Object.prototype)",
            R"(deepFreeze(JSON.parse('{"pattern":"brownfield"}')))",
            "Object.defineProperty(internals, 'ipc'",
            "const protocolScheme = JSON.parse('\"https\"')",
            "'__internal_unstable_listeners_function_id__'",
        };
        EXPECT_EQ(bundle.find(parts[0]) != std::string::npos, freeze);
        std::size_t previous = 0;
        // Without freezing, part 0 is absent, so the order check starts at part 1. Positions must
        // not decrease, which pins the order of the parts and not just their presence.
        for (std::size_t i = freeze ? 0 : 1; i < parts.size(); ++i) {
            const std::size_t position = bundle.find(parts[i]);
            ASSERT_NE(position, std::string::npos) << parts[i];
            EXPECT_GE(position, previous) << parts[i];
            previous = position;
        }
    }
}

TEST_F(WebViewScripts, ZoomHotKeysComeLastAndOnlyWhenEnabled) {
    EXPECT_EQ(composeWebViewScripts(inputs()).back(), groups.back());
    auto request = inputs();
    request.zoomHotkeysEnabled = true;
    const auto scripts = composeWebViewScripts(request);
    ASSERT_EQ(scripts.size(), 5 + groups.size());
    EXPECT_NE(scripts.back().find("set_webview_zoom"), std::string::npos);
    EXPECT_NE(scripts.back().find("const osName = JSON.parse('\"linux\"')"), std::string::npos);
}

TEST(CommandGroupScripts, AreWrappedInRegistrationOrder) {
    // The path separator is a single backslash; JSON and the script literal each double it, which
    // gives the four in the first mark.
    const auto scripts =
        renderCommandGroupScripts({.osName = "linux", .pathSeparator = "\\", .pathDelimiter = ";"});
    const std::vector<std::string_view> marks = {
        R"(sep: JSON.parse('"\\\\"'), delimiter: JSON.parse('";"'))",
        "'__SHELL_EVENT_PLUGIN_INTERNALS__'",
        "const osName = JSON.parse('\"linux\"')",
        "window.print = function",
    };
    ASSERT_EQ(scripts.size(), marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // The function wrapper gives each script its own scope. Without it, a top-level const such
        // as osName in two scripts of one page would be a redeclaration error.
        EXPECT_TRUE(scripts[i].starts_with("(function () { ")) << i;
        EXPECT_TRUE(scripts[i].ends_with(" })();")) << i;
        EXPECT_NE(scripts[i].find(marks[i]), std::string::npos) << i;
    }
}

// The values of a side-button script, read back from its script literal.
json sideButtonValues(const std::string& script) {
    const std::string_view prefix = "(JSON.parse('";
    const std::size_t start = script.rfind(prefix);
    EXPECT_NE(start, std::string::npos);
    EXPECT_TRUE(script.ends_with("'))\n"));
    const std::size_t from = start + prefix.size();
    // The 4 is the length of the closing '))\n. The text can go straight to the JSON parser
    // because the event's names, numbers and booleans hold no apostrophe or backslash for the
    // script literal to escape.
    return json::parse(script.substr(from, script.size() - 4 - from));
}

TEST(SideButtonScript, PassesTheEventAsOneLiteralWithClampedWholeCoordinates) {
    const json values = sideButtonValues(renderSideButtonScript({
        .action = SideButtonAction::Release,
        .button = SideButton::Forward,
        .x = 12.9,
        .y = 0.2,
        .buttons = 16,
        .clickCount = 2,
        .metaKey = true,
        .altKey = true,
    }));
    // Fractions are cut, not rounded: 12.9 becomes 12. Modifier keys left unset must still appear
    // as false, since the whole object is compared.
    EXPECT_EQ(values, json({{"type", "mouseup"},
                            {"button", 4},
                            {"buttons", 16},
                            {"detail", 2},
                            {"x", 12},
                            {"y", 0},
                            {"ctrlKey", false},
                            {"metaKey", true},
                            {"shiftKey", false},
                            {"altKey", true}}));

    struct Case {
        double coordinate;
        std::uint32_t expected;
    };
    // Negative values and NaN give 0, 1e12 gives the largest 32-bit value, and 4294967295.7 just
    // loses its fraction. Clamping has to come before the conversion, because converting an
    // out-of-range double to an integer is undefined in C++.
    for (const Case& c :
         {Case{-3.5, 0}, Case{std::nan(""), 0}, Case{4294967295.7, 4294967295},
          Case{1e12, 4294967295}, Case{-std::numeric_limits<double>::infinity(), 0}}) {
        const json clamped = sideButtonValues(renderSideButtonScript({.x = c.coordinate}));
        EXPECT_EQ(clamped["x"], c.expected) << c.coordinate;
        EXPECT_EQ(clamped["type"], "mousedown");
        EXPECT_EQ(clamped["button"], 3);
    }
}

}  // namespace
}  // namespace halvardine::bridge::scripts
