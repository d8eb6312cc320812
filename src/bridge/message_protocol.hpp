#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/answer.hpp"
#include "bridge/call_record.hpp"

// The fallback transport: page calls as JSON text posted to the "ipc" script
// message handler, answered through the engine's reply to that message. The page's
// text reaches the handler through a relay in the shell's own script world, which
// adds the URL of the frame that posted it and the invoke key: the key never travels
// in anything the page can observe. The relay hands the reply back to the page's
// bridge. The shell calls readScriptMessage for each message; for a CallRecord it
// hands the record to the gate with a responder that replies answerReply(...) on the
// main thread; for a RefusedCall it replies the error, once the gate admits the key;
// for an EvaluateScript it evaluates the script in the main frame and leaves the
// message without a reply; for a DroppedMessage it does nothing.
namespace halvardine::bridge {

// A script to evaluate in the page's main frame, its result unused.
struct EvaluateScript {
    std::string script;
};

// A message that cannot be attributed to a page: nothing runs for it.
struct DroppedMessage {};

// A call refused as it is read, before it reaches the gate: the error goes to its error
// callback. Only a command key longer than kMaxCommandKeyBytes is refused so.
struct RefusedCall {
    std::uint32_t errorCallback = 0;
    std::string error;
};

using ScriptMessageOutcome = std::variant<CallRecord, EvaluateScript, DroppedMessage, RefusedCall>;

// One message as the relay hands it over.
struct ScriptMessage {
    std::string text;  // what the page posted
    // The URL of the frame that really posted the message, read where the page cannot
    // alter it.
    std::string frameUrl;
    // The key the relay adds; the page's text carries none, and a key member in it is
    // ignored.
    std::string invokeKey;
    // Set when the text was longer than kMaxMessageUtf8Bytes and left uncopied; text is
    // empty.
    bool overLimit = false;
};

// The longest message text read: 16 MiB, the scheme transport's limit for a request
// body, since a message carries what a body does. Any page can post one, and the relay
// refuses a longer text by its length, before it is posted.
inline constexpr std::size_t kMaxMessageBytes = std::size_t{16} << 20;

// The page and the relay measure a message, and a document's budget, by the length of
// its text in UTF-16 code units, the only length a script has without a pass over the
// text, and the limit is one of those units per byte of it. A code unit takes up to
// three bytes of UTF-8, so a text within the limit holds up to three times as many
// bytes: the shell reads that much, or a page writing in a script of three-byte
// characters would have its call go unanswered.
inline constexpr std::size_t kMostUtf8BytesPerCodeUnit = 3;
inline constexpr std::size_t kMaxMessageUtf8Bytes = kMostUtf8BytesPerCodeUnit * kMaxMessageBytes;

// The longest text the relay posts, in UTF-16 code units: the page's text at the limit,
// after the document's address and the key, for which a mebibyte is far more than a
// real address takes. Each code unit is at least one byte of UTF-8, so a posted text
// longer than this is over the limit before it is converted, and is not copied at all.
inline constexpr std::size_t kMaxRelayedLength = kMaxMessageBytes + (std::size_t{1} << 20);

// What one document may have waiting on the fallback transport at once. The relay counts
// its document's messages from when it posts them until their reply comes, by number and
// by the length of their texts in UTF-16 code units, and refuses a message over either
// bound before it is posted: the page's postMessage throws, so that the call learns why
// at once. 256 calls waiting for their answers is far more than a page of the app has
// open. The length is one text at the limit: while a message that large is read, the
// shell holds about ten times its size (the engine's copies of it, the text, and the JSON
// checker's copy of it with its buffers), so a document sends its largest arguments one
// at a time.
struct DocumentMessageBudget {
    std::size_t messages = 0;
    std::size_t length = 0;
};
inline constexpr DocumentMessageBudget kDocumentMessageBudget{.messages = 256,
                                                              .length = kMaxMessageBytes};

// The longest header name an error about it quotes; a longer one is given by its length.
inline constexpr std::size_t kShownHeaderNameBytes = 64;

// Splits what the relay posts, "<frame URL>\n<invoke key>\n<the page's text>", into
// its parts. A serialised URL never holds a line break and the key is Z85 text, so
// the first two line breaks end them; the page's text may hold any. Nothing when the
// posted text lacks either line break. A text longer than kMaxMessageUtf8Bytes is not
// copied: the message is marked overLimit instead.
std::optional<ScriptMessage> readRelayedMessage(std::string_view posted);

// The script that shows the description in the page's console: what an unreadable
// message, or one refused before it is read, gives instead of a reply.
std::string consoleErrorScript(std::string_view description);

// Reads one message. Text longer than kMaxMessageUtf8Bytes, and text that is not exactly
// one fallback message (one JSON object with the expected members, at most
// kMaxCallHeaders headers, nothing but white space after it) gives a console.error
// call with the description; the longer text is not parsed at all. The frame URL must then be an
// absolute URL, or the message is dropped: the gate needs the page's address to decide. A
// command key longer than kMaxCommandKeyBytes then gives a RefusedCall. The frame
// URL is parsed through `frames`, which a web view keeps from one message to the next.
ScriptMessageOutcome readScriptMessage(const ScriptMessage& message, url::LastParsedUrl& frames);

// The reply that delivers an answer to the callback it names: the success id for ok
// answers, the error id for errors, then one space and the answer's JSON text, which
// the page reads with JSON.parse.
std::string answerReply(const Answer& answer, std::uint32_t successCallback,
                        std::uint32_t errorCallback);

}  // namespace halvardine::bridge
