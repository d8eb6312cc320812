#include "desktop/offline_page.hpp"

#include <array>
#include <cstdint>
#include <utility>

#include "desktop/translation.hpp"
#include "embedded_pages.hpp"

namespace halvardine::desktop {
namespace {

// Holds views only, so the texts they point to must outlive the rendering.
struct ReasonText {
    std::string_view heading;
    std::string_view explanation;
};

ReasonText textOf(OfflineReason reason) {
    switch (reason) {
        case OfflineReason::NoConnection:
            return {tr("No connection"),
                    tr("This computer is not connected to the internet. Halvardine opens by "
                       "itself as soon as the connection is back.")};
        case OfflineReason::ServerUnreachable:
            return {tr("The server cannot be reached"),
                    tr("Halvardine's server is not answering right now. It opens by itself as "
                       "soon as the server can be reached again.")};
        case OfflineReason::ServiceTrouble:
            return {tr("The service is having trouble"),
                    tr("Halvardine's service could not open the app just now. It opens by "
                       "itself as soon as the service is back.")};
        case OfflineReason::NotSecure:
            return {tr("The connection is not secure"),
                    tr("Halvardine did not open because the server could not prove who it is. "
                       "Your data was not sent.")};
        case OfflineReason::WebsiteDataTooLarge:
            return {tr("Too much website data"),
                    tr("The website data stored for Halvardine has grown too large for the "
                       "server. Clearing it signs you out; Halvardine then opens again, and "
                       "your data on the server stays as it is.")};
    }
    return {};
}

// Text placed into the page, safe in element content and in quoted attribute values.
std::string escapeHtml(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    // Works through the input one character at a time, so the "&" of an entity just added is not
    // escaped again: "a<b" becomes "a&lt;b". Text that is already escaped would be changed a
    // second time, so each value may pass through here only once.
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Standard Base64 with padding: three bytes form a 24-bit group that is written as four 6-bit
// characters. "Man" becomes "TWFu", and the single byte "M" becomes "TQ==".
std::string base64(std::string_view bytes) {
    static constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string encoded;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    encoded.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to an unsigned byte comes first because char may be signed: a byte above 127
        // would otherwise widen to a negative number and set bits outside its own eight.
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) {
            group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        }
        if (i + 2 < bytes.size()) {
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        }
        encoded += kAlphabet[(group >> 18) & 63];
        encoded += kAlphabet[(group >> 12) & 63];
        // Missing bytes count as zero bits in the group, and "=" stands where a character would
        // hold none of the input: one when the last group has two bytes, two when it has one.
        encoded += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
        encoded += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
    }
    return encoded;
}

// Replaces every "__HTML_<name>__" of the template with the given text, escaped.
std::string fill(std::string_view page,
                 std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string text(page);
    for (const auto& [name, value] : values) {
        const std::string marker = "__HTML_" + std::string(name) + "__";
        // The search resumes behind the inserted value, so a value that contained its own marker
        // could not keep the loop going forever. A name the template does not use is simply never
        // found.
        for (std::size_t at = text.find(marker); at != std::string::npos;
             at = text.find(marker, at + value.size())) {
            text.replace(at, marker.size(), value);
        }
    }
    return text;
}

}  // namespace

std::string_view reasonName(OfflineReason reason) {
    switch (reason) {
        case OfflineReason::NoConnection:
            return "no-connection";
        case OfflineReason::ServerUnreachable:
            return "server-unreachable";
        case OfflineReason::ServiceTrouble:
            return "service-trouble";
        case OfflineReason::NotSecure:
            return "not-secure";
        case OfflineReason::WebsiteDataTooLarge:
            return "website-data-too-large";
    }
    return "";
}

namespace {

// The name each action goes by in the page's data-shell-action attribute.
constexpr std::pair<OfflinePageAction, std::string_view> kActionNames[] = {
    {OfflinePageAction::ClearWebsiteData, "clear-website-data"},
};

std::string_view actionName(OfflinePageAction action) {
    for (const auto& [named, name] : kActionNames) {
        if (named == action) {
            return name;
        }
    }
    return "";
}

}  // namespace

std::optional<OfflinePageAction> readOfflinePageAction(std::string_view posted) {
    for (const auto& [action, name] : kActionNames) {
        if (name == posted) {
            return action;
        }
    }
    return std::nullopt;
}

namespace {

// The line under the button naming the keys that do what it does, with the keys' names
// set as keys. The sentence and the Control key's name are translated; F5 and R are not.
std::string keyHint() {
    // Translators: the line under the Try Again and Reload buttons. Keep the three names in
    // braces as they are: they become the keys F5, Ctrl and R.
    std::string hint = escapeHtml(tr("or press {reload} or {control}+{r}"));
    // The keys go in after the sentence is escaped: escapeHtml leaves braces alone, so the markers
    // survive it, while the kbd elements would have been turned into visible text.
    const std::pair<std::string_view, std::string> keys[] = {
        {"{reload}", "<kbd>F5</kbd>"},
        // Translators: the Control key's name as keyboards in the language print it.
        {"{control}", "<kbd>" + escapeHtml(tr("Ctrl")) + "</kbd>"},
        {"{r}", "<kbd>R</kbd>"},
    };
    // Replaces the first occurrence of each marker and skips one that a translation left out. The
    // English line ends up reading "or press F5 or Ctrl+R", with the three key names set as keys.
    for (const auto& [marker, key] : keys) {
        if (const std::size_t at = hint.find(marker); at != std::string::npos) {
            hint.replace(at, marker.size(), key);
        }
    }
    return hint;
}

// The page's one button: what it says, and the action it asks of the shell, if any; a
// button without one loads the retry address, as F5 and Ctrl+R do.
struct Button {
    std::string_view label;
    std::optional<OfflinePageAction> action;
};

// The shell's page template filled in; both the offline and the stopped page use it. The
// line naming the keys goes only under a button that does what they do.
std::string renderShellPage(std::string_view productName, std::string_view reason,
                            const ReasonText& text, std::string_view detail,
                            std::string_view retryAddress, const Button& button) {
    return fill(pages::kOfflineHtml,
                {
                    {"product", escapeHtml(productName)},
                    {"reason", std::string(reason)},
                    {"heading", escapeHtml(text.heading)},
                    {"explanation", escapeHtml(text.explanation)},
                    {"detail", escapeHtml(detail)},
                    {"retry_address", escapeHtml(retryAddress)},
                    {"button", escapeHtml(button.label)},
                    {"action", button.action ? std::string(actionName(*button.action)) : ""},
                    {"hint", button.action ? std::string() : keyHint()},
                    {"lang", escapeHtml(translationLanguage())},
                    {"logo", "data:image/png;base64," + base64(pages::k128x128Png)},
                });
}

}  // namespace

std::string renderOfflinePage(const OfflinePage& page, std::string_view productName) {
    const Button button =
        page.reason == OfflineReason::WebsiteDataTooLarge
            ? Button{tr("Clear Website Data"), OfflinePageAction::ClearWebsiteData}
            : Button{tr("Try Again"), std::nullopt};
    return renderShellPage(productName, reasonName(page.reason), textOf(page.reason), page.detail,
                           page.retryAddress, button);
}

// Overload for stopped pages. The "page-" prefix keeps these names distinct from the offline ones,
// which fill the same place in the template.
std::string_view reasonName(StoppedReason reason) {
    switch (reason) {
        case StoppedReason::Stopped:
            return "page-stopped";
        case StoppedReason::TooMuchMemory:
            return "page-memory";
    }
    return "";
}

std::string renderStoppedPage(const StoppedPage& page, std::string_view productName) {
    const ReasonText text =
        page.reason == StoppedReason::TooMuchMemory
            ? ReasonText{tr("The page used too much memory"),
                         tr("Halvardine stopped the page because it was using more of this "
                            "computer's memory than it may. Your data on the server is safe.")}
            : ReasonText{tr("The page stopped unexpectedly"),
                         tr("Halvardine's page stopped working and was not opened again by "
                            "itself, since it stopped again soon after it was reloaded.")};
    return renderShellPage(productName, reasonName(page.reason), text, "", page.reloadAddress,
                           Button{tr("Reload"), std::nullopt});
}

}  // namespace halvardine::desktop
