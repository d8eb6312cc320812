#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/answer.hpp"
#include "bridge/call_record.hpp"
#include "bridge/header_map.hpp"

// The primary transport: page calls as POST requests to the "ipc" custom scheme,
// answered by the response. The web-view layer translates the engine's request
// into a SchemeRequest, calls readSchemeRequest, and either finishes the request
// with the SchemeResponse it gets back or hands the CallRecord to the gate with a
// responder that finishes it with schemeResponse(answer) on the main thread.
namespace halvardine::bridge {

inline constexpr std::string_view kSchemeName = "ipc";

struct SchemeRequest {
    std::string method;
    std::string path;  // raw, not percent-decoded, with its leading '/'
    HeaderMap headers;
    Bytes body;
};

struct SchemeResponse {
    int status = 200;
    // In the order they are to be set. Content-Type, when present, is among them.
    std::vector<std::pair<std::string, std::string>> headers;
    Bytes body;
};

// Whether the web view that the scheme was registered for still exists.
enum class WebViewState { Alive, Gone };

// A request turns into either a finished response (preflight, wrong method, gone
// web view, or a request that cannot be read) or the call record for the gate.
using SchemeOutcome = std::variant<SchemeResponse, CallRecord>;

// Applies the checks in their fixed order and stops at the first that fails, so
// the page always learns about the earliest problem. The body is moved into the
// record, hence the request by value.
SchemeOutcome readSchemeRequest(SchemeRequest request, WebViewState webView);

// The response that carries an answer back: status 200, JSON or bytes, and
// shell-response "ok" or "error".
SchemeResponse schemeResponse(const Answer& answer);

// How a request's Content-Type is read. Parameters do not change the kind, so
// "application/json; charset=utf-8" counts as JSON. `Other` keeps the media type
// as parsed (type and subtype in lower case, then the parameters) for the message
// that rejects it.
struct OctetStream {};
struct JsonContent {};
struct AnyContent {};
struct OtherContent {
    std::string mediaType;
};
using ContentType = std::variant<OctetStream, JsonContent, AnyContent, OtherContent>;

// Nothing when the value is not a media type. An absent value, or one with bytes
// other than tab, space and printable ASCII, counts as an octet stream.
std::optional<ContentType> readContentType(std::optional<std::string_view> value);

// The path without its leading '/', percent-decoded; invalid UTF-8 in the
// decoded bytes becomes U+FFFD.
std::string commandKeyFromPath(std::string_view path);

}  // namespace halvardine::bridge
