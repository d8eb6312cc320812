#include "bridge/scheme_protocol.hpp"

#include <optional>

#include "bridge/command_key.hpp"
#include "bridge/json_check.hpp"
#include "bridge/wire_format.hpp"
#include "url/ascii.hpp"
#include "url/percent_encoding.hpp"
#include "url/url.hpp"

namespace halvardine::bridge {
namespace {

constexpr std::string_view kPlainText = "text/plain";
// Must stay in lower case: readContentType compares this and kOctetStream with an essence that has
// been lower-cased.
constexpr std::string_view kJson = "application/json";
constexpr std::string_view kOctetStream = "application/octet-stream";

Bytes toBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Every response, whichever step produced it, ends with these two headers: the
// page's origin differs from the scheme's, and the page must read shell-response.
SchemeResponse finish(SchemeResponse response) {
    response.headers.emplace_back("Access-Control-Allow-Origin", "*");
    response.headers.emplace_back("Access-Control-Expose-Headers", "Shell-Response");
    return response;
}

SchemeResponse plainText(int status, std::string_view message) {
    return finish({.status = status,
                   .headers = {{"Content-Type", std::string(kPlainText)}},
                   .body = toBytes(message)});
}

// Separators such as '/', ';', '=' and '"' and white space are not token characters, which is what
// makes token() stop at them.
bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
        return true;
    }
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A cursor over a header value, for the media-type grammar:
//   type "/" subtype *( OWS ";" OWS [ name "=" ( token / quoted-string ) ] )
class MediaTypeReader {
  public:
    explicit MediaTypeReader(std::string_view text) : text_(text) {}

    // Returns the media type in one normal form, or nothing when the text breaks the grammar.
    // Type, subtype and parameter names are lower-cased, values keep their case, and spacing is
    // made uniform: "Text/HTML ;; Charset=UTF-8" becomes "text/html; charset=UTF-8".
    std::optional<std::string> read() {
        skipWhitespace();
        const auto type = token();
        if (type.empty() || !consume('/')) {
            return std::nullopt;
        }
        const auto subtype = token();
        if (subtype.empty()) {
            return std::nullopt;
        }
        std::string mediaType = url::toLowerAscii(type) + '/' + url::toLowerAscii(subtype);
        while (true) {
            skipWhitespace();
            if (atEnd()) {
                return mediaType;
            }
            if (!consume(';')) {
                return std::nullopt;
            }
            skipWhitespace();
            // An empty parameter, as in "a/b;" or "a/b;;c=d", is skipped rather than refused.
            if (atEnd() || peek() == ';') {
                continue;
            }
            const auto name = token();
            if (name.empty() || !consume('=')) {
                return std::nullopt;
            }
            // A quoted value keeps its quotes, so "" counts as two characters and passes the test
            // below; an empty result means a missing token or an unclosed quote.
            const auto value = peek() == '"' ? quotedString() : token();
            if (value.empty()) {
                return std::nullopt;
            }
            mediaType += "; " + url::toLowerAscii(name) + '=' + std::string(value);
        }
    }

  private:
    bool atEnd() const { return position_ == text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[position_]; }

    bool consume(char c) {
        if (peek() != c || atEnd()) {
            return false;
        }
        ++position_;
        return true;
    }

    void skipWhitespace() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t')) {
            ++position_;
        }
    }

    std::string_view token() {
        const std::size_t start = position_;
        while (!atEnd() && isTokenChar(peek())) {
            ++position_;
        }
        return text_.substr(start, position_ - start);
    }

    // The whole quoted string with its quotes, or nothing when it is not closed.
    std::string_view quotedString() {
        // The caller has already seen the opening quote here, so it is stepped over without a
        // check.
        const std::size_t start = position_++;
        while (!atEnd()) {
            const char c = text_[position_++];
            if (c == '"') {
                return text_.substr(start, position_ - start);
            }
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. A backslash as the last character leaves the string unclosed.
            if (c == '\\') {
                if (atEnd()) {
                    break;
                }
                ++position_;
            }
        }
        return {};
    }

    // A view of the caller's text, which must outlive the reader.
    std::string_view text_;
    // Moves only past characters that exist, so it never exceeds the text's size and atEnd() can
    // test for equality.
    std::size_t position_ = 0;
};

// Cuts off the parameters: "application/json; charset=utf-8" gives "application/json". Without a
// semicolon the whole text is kept.
std::string essence(std::string_view mediaType) {
    return std::string(mediaType.substr(0, mediaType.find(';')));
}

// Why a request cannot become a call record: the text of the 500 response.
struct Failure {
    std::string message;
};

// A checked value or the reason it was refused. Callers look for the Failure first, since std::get
// on the wrong alternative throws.
template <typename T>
using Checked = std::variant<T, Failure>;

// Reads one header that must be present and text.
Checked<std::string> requiredText(const HeaderMap& headers, std::string_view name,
                                  std::string_view missing, std::string_view notText) {
    const auto value = headers.get(name);
    if (!value) {
        return Failure{std::string(missing)};
    }
    if (!isVisibleHeaderText(*value)) {
        return Failure{std::string(notText)};
    }
    // Copied, because the view points into the headers and the result may outlive them.
    return std::string(*value);
}

// The header name and refusal texts for one callback id, so that callbackId can serve both
// headers.
struct CallbackHeaderTexts {
    std::string_view name;
    std::string_view missing;
    std::string_view notText;
    std::string_view notNumber;
};

constexpr CallbackHeaderTexts kSuccessCallbackHeader{
    .name = "Shell-Callback",
    .missing = "missing Shell-Callback header",
    .notText = "Shell callback header value must be a string",
    .notNumber = "Shell callback header value must be a numeric string",
};
constexpr CallbackHeaderTexts kErrorCallbackHeader{
    .name = "Shell-Error",
    .missing = "missing Shell-Error header",
    .notText = "Shell error header value must be a string",
    .notNumber = "Shell error header value must be a numeric string",
};

// Reports the first thing wrong with the header: absent, not visible text, or not a number, as
// with "12a".
Checked<std::uint32_t> callbackId(const HeaderMap& headers, const CallbackHeaderTexts& texts) {
    const auto value = requiredText(headers, texts.name, texts.missing, texts.notText);
    if (const auto* failure = std::get_if<Failure>(&value)) {
        return *failure;
    }
    const auto id = parseDecimalU32(std::get<std::string>(value));
    if (!id) {
        return Failure{std::string(texts.notNumber)};
    }
    return *id;
}

Checked<CallBody> readBody(const ContentType& contentType, Bytes body, bool overLimit) {
    if (overLimit) {
        return Failure{"request body is larger than the limit of " + std::to_string(kMaxBodyBytes) +
                       " bytes"};
    }
    if (std::holds_alternative<OctetStream>(contentType)) {
        return CallBody{std::move(body)};
    }
    if (std::holds_alternative<JsonContent>(contentType)) {
        // The page's bridge sends no body for a call without arguments.
        if (body.empty()) {
            return CallBody{JsonText{"{}"}};
        }
        const PaddedText text(
            std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        // The body's bytes go as soon as they are copied: a large body is not held twice.
        body = Bytes();
        const auto checked = checkJson(text);
        if (const auto* error = std::get_if<JsonError>(&checked)) {
            return Failure{describeJsonError(*error)};
        }
        return CallBody{JsonText{std::string(std::get<std::string_view>(checked))}};
    }
    const std::string shown = std::holds_alternative<AnyContent>(contentType)
                                  ? std::string("*/*")
                                  : std::get<OtherContent>(contentType).mediaType;
    return Failure{"content type " + shown + " is not implemented"};
}

}  // namespace

std::optional<std::string> commandKeyFromPath(std::string_view path) {
    if (path.starts_with('/')) {
        path.remove_prefix(1);
    }
    // Decoding takes at most three bytes of the path into one byte of the key, so a
    // longer path cannot give a key within the bound, and is not decoded at all.
    if (path.size() > 3 * kMaxCommandKeyBytes) {
        return std::nullopt;
    }
    // The command key is always valid text: ill-formed bytes become U+FFFD, as browsers
    // decode UTF-8.
    std::string key = url::toWellFormedUtf8(url::percentDecode(path));
    if (key.size() > kMaxCommandKeyBytes) {
        return std::nullopt;
    }
    return key;
}

// Nothing is returned only for a value that breaks the media-type grammar. A missing or non-text
// header counts as raw bytes instead of an error.
std::optional<ContentType> readContentType(std::optional<std::string_view> value) {
    if (!value || !isVisibleHeaderText(*value)) {
        return OctetStream{};
    }
    // Needs its own test: '*' is a token character, so the reader below would accept this value as
    // an ordinary media type.
    if (*value == "*/*") {
        return AnyContent{};
    }
    // What the page's calls send, answered without taking the value apart.
    if (url::equalsIgnoringAsciiCase(*value, kJson)) {
        return JsonContent{};
    }
    if (url::equalsIgnoringAsciiCase(*value, kOctetStream)) {
        return OctetStream{};
    }
    // Reached by values with parameters or extra white space, such as "application/json;
    // charset=utf-8", which still ends as JsonContent.
    auto mediaType = MediaTypeReader(*value).read();
    if (!mediaType) {
        return std::nullopt;
    }
    const std::string kind = essence(*mediaType);
    if (kind == kJson) {
        return JsonContent{};
    }
    if (kind == kOctetStream) {
        return OctetStream{};
    }
    return OtherContent{std::move(*mediaType)};
}

SchemeHeadersOutcome readSchemeHeaders(SchemeRequest request, WebViewState webView,
                                       url::LastParsedUrl& origins) {
    // Browsers send a preflight before a cross-origin POST with custom headers.
    if (request.method == "OPTIONS") {
        return finish({.status = 200, .headers = {{"Access-Control-Allow-Headers", "*"}}});
    }
    if (request.method != "POST") {
        return plainText(405, "only POST and OPTIONS are allowed");
    }
    if (webView == WebViewState::Gone) {
        return plainText(500, "failed to acquire webview reference");
    }

    const HeaderMap& headers = request.headers;
    if (headers.size() > kMaxCallHeaders) {
        return plainText(
            500, "too many headers: at most " + std::to_string(kMaxCallHeaders) + " are read");
    }
    auto commandKey = commandKeyFromPath(request.path);
    if (!commandKey) {
        return plainText(500, commandKeyTooLong());
    }

    const auto contentType = readContentType(headers.get("Content-Type"));
    if (!contentType) {
        return plainText(500, "unknown content type");
    }

    auto invokeKey = requiredText(headers, "Shell-Invoke-Key", "missing Shell-Invoke-Key header",
                                  "Shell invoke key header value must be a string");
    if (const auto* failure = std::get_if<Failure>(&invokeKey)) {
        return plainText(500, failure->message);
    }

    const auto origin = requiredText(headers, "Origin", "missing Origin header",
                                     "Origin header value must be a string");
    if (const auto* failure = std::get_if<Failure>(&origin)) {
        return plainText(500, failure->message);
    }
    const auto& pageUrl = origins.parse(std::get<std::string>(origin));
    if (!pageUrl) {
        return plainText(500, "Origin header is not a valid URL");
    }

    const auto successCallback = callbackId(headers, kSuccessCallbackHeader);
    if (const auto* failure = std::get_if<Failure>(&successCallback)) {
        return plainText(500, failure->message);
    }
    const auto errorCallback = callbackId(headers, kErrorCallbackHeader);
    if (const auto* failure = std::get_if<Failure>(&errorCallback)) {
        return plainText(500, failure->message);
    }

    return PendingBody{
        .record =
            CallRecord{
                .commandKey = std::move(*commandKey),
                .successCallback = std::get<std::uint32_t>(successCallback),
                .errorCallback = std::get<std::uint32_t>(errorCallback),
                .pageUrl = *pageUrl,
                .headers = std::move(request.headers),
                .invokeKey = std::move(std::get<std::string>(invokeKey)),
            },
        .contentType = *contentType,
        .body = std::move(request.body),
        .overLimit = request.bodyOverLimit,
    };
}

// True only if readSchemeBody would run the JSON parser on more than kInlineParseBytes. Over-limit
// bodies are refused unparsed and raw bytes are just moved, so their size does not matter. Ask
// before handing the PendingBody on, as readSchemeBody consumes it.
bool parsesLargeBody(const PendingBody& pending) {
    return !pending.overLimit && std::holds_alternative<JsonContent>(pending.contentType) &&
           pending.body.size() > kInlineParseBytes;
}

SchemeOutcome readSchemeBody(PendingBody pending) {
    auto body = readBody(pending.contentType, std::move(pending.body), pending.overLimit);
    if (const auto* failure = std::get_if<Failure>(&body)) {
        return plainText(500, failure->message);
    }
    pending.record.body = std::move(std::get<CallBody>(body));
    // The move is spelled out because returning a member of a parameter would otherwise copy it.
    return std::move(pending.record);
}

SchemeOutcome readSchemeRequest(SchemeRequest request, WebViewState webView) {
    // Lives for this one request, so no parsed origin carries over to the next.
    url::LastParsedUrl origins;
    auto headers = readSchemeHeaders(std::move(request), webView, origins);
    if (auto* response = std::get_if<SchemeResponse>(&headers)) {
        return std::move(*response);
    }
    return readSchemeBody(std::get<PendingBody>(std::move(headers)));
}

SchemeResponse errorResponse(std::string_view message) {
    return plainText(500, message);
}

// A command's error also travels with status 200; the page tells it from a result by the
// shell-response header, whose name matches the exposed one because header names ignore case.
SchemeResponse schemeResponse(const Answer& answer) {
    const auto respond = [](std::string_view contentType, std::string_view outcome, Bytes body) {
        return finish({.status = 200,
                       .headers = {{"Content-Type", std::string(contentType)},
                                   {"shell-response", std::string(outcome)}},
                       .body = std::move(body)});
    };
    return std::visit(
        [&](const auto& value) -> SchemeResponse {
            using Kind = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Kind, OkJson>) {
                return respond(kJson, "ok", toBytes(value.jsonText));
            } else if constexpr (std::is_same_v<Kind, OkRaw>) {
                // The answer is const, so the bytes are copied into the response.
                return respond(kOctetStream, "ok", value.bytes);
            } else {
                // An error value may hold text that is not valid UTF-8, on which the library's
                // plain dump() would throw.
                return respond(kJson, "error", toBytes(dumpLenient(value.value)));
            }
        },
        answer);
}

}  // namespace halvardine::bridge
