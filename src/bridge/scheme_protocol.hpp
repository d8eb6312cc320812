#pragma once

#include <functional>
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

// Request bodies above this size are refused, and the web-view layer reads none of
// them. A call's arguments are small JSON values or the bytes of one document; 16 MiB
// is far above any of them, and keeps what one request can cost the shell (its copies,
// and the check's buffers, which take several times the text) to a bounded amount.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{16} << 20;

// A request's body as the web-view layer reads it, never more than kMaxBodyBytes of it.
struct RequestBody {
    Bytes bytes;
    // Set when the body was larger than kMaxBodyBytes and left unread; bytes is empty.
    bool overLimit = false;
};

struct SchemeRequest {
    std::string method;
    std::string path;  // raw, not percent-decoded, with its leading '/'
    HeaderMap headers;
    Bytes body;
    // Set when the body was larger than kMaxBodyBytes and left unread; body is empty.
    bool bodyOverLimit = false;
};

struct SchemeResponse {
    int status = 200;
    // Empty means the standard phrase of the status.
    std::string reasonPhrase;
    // In the order they are to be set. Content-Type, when present, is among them.
    std::vector<std::pair<std::string, std::string>> headers;
    Bytes body;
};

// Whether the web view that the scheme was registered for still exists.
enum class WebViewState { Alive, Gone };

// A request turns into either a finished response (preflight, wrong method, gone
// web view, or a request that cannot be read) or the call record for the gate.
using SchemeOutcome = std::variant<SchemeResponse, CallRecord>;

// The response that carries an answer back: status 200, JSON or bytes, and
// shell-response "ok" or "error".
SchemeResponse schemeResponse(const Answer& answer);

// The response that refuses a request before it becomes a call: status 500 and the
// message as plain text, which the page's call rejects with.
SchemeResponse errorResponse(std::string_view message);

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

// A request whose method and headers passed every check, waiting for its body to be
// read: the record holds every field but the body.
struct PendingBody {
    CallRecord record;
    ContentType contentType;
    Bytes body;
    bool overLimit = false;
};
using SchemeHeadersOutcome = std::variant<SchemeResponse, PendingBody>;

// The checks of readSchemeRequest up to the body, in their order. The Origin header is
// parsed through `origins`, which a web view keeps from one request to the next.
SchemeHeadersOutcome readSchemeHeaders(SchemeRequest request, WebViewState webView,
                                       url::LastParsedUrl& origins);

// JSON bodies above this size are checked off the main thread: the check takes time in
// proportion to the text, and a page may send many.
inline constexpr std::size_t kInlineParseBytes = std::size_t{64} << 10;
bool parsesLargeBody(const PendingBody& pending);

// The last check: the body, by its content type. Holds no shared state, so it can run
// on any thread.
SchemeOutcome readSchemeBody(PendingBody pending);

// Nothing when the value is not a media type. An absent value, or one with bytes
// other than tab, space and printable ASCII, counts as an octet stream.
std::optional<ContentType> readContentType(std::optional<std::string_view> value);

// Applies the checks in their fixed order and stops at the first that fails, so
// the page always learns about the earliest problem: readSchemeHeaders, then
// readSchemeBody. The body is moved into the record, hence the request by value.
SchemeOutcome readSchemeRequest(SchemeRequest request, WebViewState webView);

// The path without its leading '/', percent-decoded; invalid UTF-8 in the
// decoded bytes becomes U+FFFD. Nothing when the key is longer than kMaxCommandKeyBytes
// (command_key.hpp): the request is then refused with a short error.
std::optional<std::string> commandKeyFromPath(std::string_view path);

}  // namespace halvardine::bridge
