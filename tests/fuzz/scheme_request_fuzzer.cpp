// Scheme requests, as the page's fetch sends them, read into call records.
//
// Input: "METHOD /path" on the first line, then one "Name: value" header per line,
// an empty line, and the body.
//
// Invariants: every refusal ends with the two access-control headers and has one of
// the three statuses; a record's command key is valid UTF-8, survives the page's own
// encoding (encodeURIComponent) unchanged, and comes back intact inside the gate's
// refusal as the page will read it; the callback ids came from digits only; a JSON
// body is taken exactly when the page's JSON.parse would take it, and carried as its
// text, which nlohmann's parser reads as it reads the body (where that parser reads
// it at all: it refuses lone surrogates and numbers beyond a double); a JSON body that
// is refused is named by the place and kind of its fault, never by its text; the page
// URL is in normal form.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "bridge/json_grammar.hpp"
#include "bridge/scheme_protocol.hpp"
#include "fuzz_check.hpp"
#include "request_text.hpp"

namespace {

using namespace halvardine;
using fuzz::require;

bridge::SchemeRequest requestFrom(std::string_view text) {
    const fuzz::Lines parts = fuzz::splitLines(text);
    bridge::SchemeRequest request;
    if (!parts.lines.empty()) {
        const std::string_view first = parts.lines.front();
        const std::size_t space = first.find(' ');
        request.method = std::string(first.substr(0, space));
        if (space != std::string_view::npos) {
            request.path = std::string(first.substr(space + 1));
        }
        for (std::size_t i = 1; i < parts.lines.size(); ++i) {
            auto [name, value] = fuzz::headerLine(parts.lines[i]);
            request.headers.set(std::move(name), std::move(value));
        }
    }
    request.body.assign(parts.rest.begin(), parts.rest.end());
    return request;
}

// A JSON body the page's JSON.parse would take is never refused for its text, and one
// that is refused is described by the place and kind of its fault.
void checkJsonRefusal(const bridge::SchemeRequest& request,
                      const bridge::SchemeResponse& response) {
    const std::string message(response.body.begin(), response.body.end());
    if (!message.starts_with("invalid JSON at byte ")) {
        return;
    }
    const auto contentType = bridge::readContentType(request.headers.get("Content-Type"));
    require(contentType && std::holds_alternative<bridge::JsonContent>(*contentType),
            "only a JSON body is refused for its text");
    require(message.size() < 100, "a refused body's text is not shown back");
    // nlohmann's parser takes a NUL byte for the end of the text and reads no further,
    // where JSON.parse, and the shell, see text after the value.
    const auto nul = std::find(request.body.begin(), request.body.end(), 0);
    require(nul != request.body.end() || !nlohmann::json::accept(request.body.begin(), nul),
            "a body nlohmann's parser takes is not refused for its text");
}

void checkResponse(const bridge::SchemeRequest& request, const bridge::SchemeResponse& response) {
    require(response.status == 200 || response.status == 405 || response.status == 500,
            "a refusal has status 200, 405 or 500");
    require(response.headers.size() >= 2, "a refusal carries the access-control headers");
    const auto& last = response.headers.back();
    const auto& beforeLast = response.headers[response.headers.size() - 2];
    require(beforeLast.first == "Access-Control-Allow-Origin" && beforeLast.second == "*" &&
                last.first == "Access-Control-Expose-Headers" && last.second == "Shell-Response",
            "the access-control headers come last");
    require((response.status == 200) == (request.method == "OPTIONS"),
            "only a preflight is answered 200 without reaching the gate");
    require((response.status == 405) == (request.method != "OPTIONS" && request.method != "POST"),
            "every other method is answered 405");
    checkJsonRefusal(request, response);
}

void checkRecord(const bridge::SchemeRequest& request, const bridge::CallRecord& record) {
    require(request.method == "POST", "only a POST becomes a call");
    require(fuzz::isValidUtf8(record.commandKey), "a command key is valid UTF-8");
    require(record.commandKey == bridge::commandKeyFromPath(request.path),
            "the command key is the decoded path");
    require(bridge::commandKeyFromPath("/" + fuzz::encodeUriComponent(record.commandKey)) ==
                record.commandKey,
            "a command key round-trips through the page's encoding");

    // The key reaches the page again inside the gate's refusal, as a JSON string.
    const std::string message = "Command " + record.commandKey + " not allowed by ACL";
    const bridge::SchemeResponse refusal = bridge::schemeResponse(bridge::errorMessage(message));
    const auto parsed =
        nlohmann::json::parse(refusal.body.begin(), refusal.body.end(), nullptr, false);
    require(parsed.is_string() && parsed.get<std::string>() == message,
            "a refusal carries the command key intact");

    require(record.invokeKey == request.headers.get("Shell-Invoke-Key").value_or("<none>"),
            "the invoke key is the header's value");
    require(fuzz::isAllDigits(request.headers.get("Shell-Callback").value_or("")) &&
                fuzz::isAllDigits(request.headers.get("Shell-Error").value_or("")),
            "callback ids are read from digits only");

    if (const auto* json = std::get_if<bridge::JsonText>(&record.body)) {
        std::string_view body(reinterpret_cast<const char*>(request.body.data()),
                              request.body.size());
        if (body.starts_with("\xEF\xBB\xBF")) {
            body.remove_prefix(3);
        }
        require(body.empty() ? json->text == "{}" : !bridge::findJsonError(body),
                "a JSON body is one value, or {} for none");
        const auto value = nlohmann::json::parse(json->text, nullptr, false);
        require(body.empty() || value.is_discarded() ||
                    value == nlohmann::json::parse(request.body.begin(), request.body.end()),
                "a JSON body's text reads as the body does");
    } else {
        require(std::get<bridge::Bytes>(record.body) == request.body,
                "a byte body is passed on unchanged");
    }

    const auto again = url::Url::parse(record.pageUrl.href());
    require(again && again->href() == record.pageUrl.href(), "the page URL is in normal form");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bridge::SchemeRequest request = requestFrom(text);
    for (const auto webView : {bridge::WebViewState::Alive, bridge::WebViewState::Gone}) {
        auto outcome = bridge::readSchemeRequest(request, webView);
        if (const auto* response = std::get_if<bridge::SchemeResponse>(&outcome)) {
            checkResponse(request, *response);
        } else {
            require(webView == bridge::WebViewState::Alive, "no call without its web view");
            checkRecord(request, std::get<bridge::CallRecord>(outcome));
        }
    }
    return 0;
}
