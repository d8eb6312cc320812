#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/semantic_version.hpp"
#include "url/url.hpp"

namespace halvardine::app {

struct LogicalSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

struct LogicalPosition {
    double x = 0;
    double y = 0;
    friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;
};

enum class TitleBarStyle { Visible, Transparent, Overlay };

// preventOverflow: absent, a plain switch, or a margin kept free on each side.
using PreventOverflow = std::variant<bool, LogicalSize>;

// One window of the application, built when the application becomes ready. Every
// field is a value of the record, also those that are absent or off here; the
// meaning of each lives with the code that applies it.
struct WindowSettings {
    std::string label = "main";
    bool create = true;
    std::string url = "index.html";
    std::string title = "Halvardine \u2014 Tamsel";
    double width = 1100;
    double height = 780;
    std::optional<double> minWidth = 420;
    std::optional<double> minHeight = 600;
    std::optional<double> maxWidth;
    std::optional<double> maxHeight;
    std::optional<double> x;
    std::optional<double> y;
    bool center = true;
    std::optional<PreventOverflow> preventOverflow;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool focus = true;
    bool focusable = true;
    bool visible = true;
    bool decorations = true;
    bool transparent = false;
    bool shadow = true;
    bool alwaysOnTop = false;
    bool alwaysOnBottom = false;
    bool visibleOnAllWorkspaces = false;
    bool contentProtected = false;
    bool skipTaskbar = false;
    std::optional<std::string> theme;
    TitleBarStyle titleBarStyle = TitleBarStyle::Visible;
    bool hiddenTitle = false;
    std::optional<LogicalPosition> trafficLightPosition;
    std::optional<std::string> tabbingIdentifier;
    bool acceptFirstMouse = false;
    std::optional<std::string> windowClassname;
    std::optional<nlohmann::json> windowEffects;
    std::optional<std::string> parent;
    std::optional<Colour> backgroundColor;
    std::optional<std::string> userAgent;
    std::optional<std::string> proxyUrl;
    bool dragDropEnabled = true;
    bool zoomHotkeysEnabled = false;
    bool incognito = false;
    std::optional<std::string> dataDirectory;
    std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;
    bool javascriptDisabled = false;
    bool allowLinkPreview = true;
    bool generalAutofillEnabled = true;
    std::optional<bool> devtools;
    std::optional<std::string> backgroundThrottling;
    std::string scrollBarStyle = "default";
    bool browserExtensionsEnabled = false;
    bool useHttpsScheme = false;
    std::optional<std::string> additionalBrowserArgs;
    bool disableInputAccessoryView = false;
    std::optional<std::string> activityName;
    std::optional<std::string> createdByActivityName;
    std::optional<std::string> requestedBySceneIdentifier;
};

struct AssetScheme {
    bool enabled = false;
    std::vector<std::string> allowedPaths;
};

enum class PagePattern { Brownfield, Isolation };

// Packaging values. Only publisher and copyright are read at run time (by the
// About item of the menu); the rest is for packaging tools.
struct PackagingSettings {
    std::vector<std::string> iconFiles = {"icons/32x32.png", "icons/128x128.png",
                                          "icons/128x128@2x.png", "icons/icon.icns",
                                          "icons/icon.ico"};
    std::string macMinimumVersion = "10.13";
    LogicalSize diskImageWindowSize{660, 400};
    LogicalPosition diskImageAppPosition{180, 170};
    LogicalPosition diskImageApplicationsLinkPosition{480, 170};
    std::optional<std::string> publisher;
    std::optional<std::string> copyright;
};

// The one compiled-in settings record. Built once at start-up and never changed.
struct BuiltInSettings {
    // Identity.
    std::string name = "Halvardine";
    SemanticVersion version;
    std::string identifier = "com.brackenfold.halvardine";

    std::vector<WindowSettings> windows = {WindowSettings{}};

    url::Url frontendLocation;

    // Page security.
    std::optional<std::string> contentSecurityPolicy;
    std::optional<std::string> developmentContentSecurityPolicy;
    bool freezePrototypes = false;
    std::variant<bool, std::vector<std::string>> preserveAssetPolicy = false;
    AssetScheme assetScheme;
    PagePattern pagePattern = PagePattern::Brownfield;
    std::vector<nlohmann::json> capabilities;
    std::optional<std::map<std::string, std::string>> responseHeaders;

    // Application switches.
    bool globalScriptInterface = false;
    bool privateMacInterfaces = false;
    bool gtkApplicationId = false;
    std::optional<nlohmann::json> trayIconSettings;
    std::map<std::string, nlohmann::json> groupSettings;

    PackagingSettings packaging;
};

inline constexpr std::string_view kVersionText = "0.1.0";

// What a build chooses for the record: the page's address and, in developer builds,
// the zoom hot keys of every window.
struct BuildChoices {
    std::string_view frontendLocation;
    bool zoomHotkeysEnabled = false;
};

// Builds the record. The frontend address is a build-time value; one that does not
// parse as an absolute URL is a programming error and throws std::invalid_argument,
// which ends the settings thread abnormally.
BuiltInSettings makeBuiltInSettings(const BuildChoices& choices);

// A window's page address: absolute URLs as they are, "index.html" the frontend
// address itself, any other relative path resolved against the frontend address.
std::optional<url::Url> resolvePageAddress(std::string_view url, const url::Url& frontendLocation);

}  // namespace halvardine::app
