/*
 * Drives calls through a Shell on a fake backend and checks who gets an answer, what it says,
 * where the body was parsed and whether the budgets are given back. Calls come in two ways: scheme
 * requests, answered through their own responder, and script messages, replied to by callback
 * number. Large bodies are handed to a work queue that the test holds, so a case can reload the
 * page or close the window before the parsing runs. Running the held work and then the backend's
 * posted work brings the answers out, and this order is needed wherever a large body is involved.
 */
#include "desktop/call_router.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bridge/command_key.hpp"
#include "desktop/shell.hpp"
#include "unit/desktop/fake_backend.hpp"

namespace halvardine::desktop {
namespace {

// The wrong key used below is this one with its halves swapped: same length and same characters,
// so only a comparison of the contents tells them apart.
constexpr std::string_view kKey = "0123456789abcdefghij";
constexpr std::string_view kPage = "https://app.example.com/desktop";
// The quotes belong to the value: a command's error is answered as JSON text, while the router's
// own 500 and 405 answers to scheme requests are plain text.
constexpr std::string_view kRefusal = "\"Command plugin:window|start_dragging not allowed by ACL\"";

// Runs the work handed off the main thread only when the test says so, and counts it:
// the test sees where a body was parsed, and what waits meanwhile.
class HeldWork final : public WorkQueue {
  public:
    explicit HeldWork(std::vector<std::function<void()>>& queue) : queue_(queue) {}
    void post(std::function<void()> work) override { queue_.push_back(std::move(work)); }

  private:
    // Belongs to the fixture and has to outlive the shell that owns this queue.
    std::vector<std::function<void()>>& queue_;
};

enum class Key { Right, Wrong, Missing };
// Small is parsed during the call, OverInlineSize is one byte or more past the inline bound and
// goes to the work queue, and OverLimit carries a flag and no bytes.
enum class Body { Small, OverInlineSize, OverLimit };
// What happens to the web view while the call waits for its answer.
enum class Meanwhile { Nothing, Reload, WebViewGone };

// One call as the backend would report it, and what is seen of it afterwards.
struct SchemeCase {
    // A field that a case leaves out keeps its default, which makes a valid POST of a command that
    // the ACL refuses. A case therefore names just what differs, in the order the fields are
    // declared, as designated initializers require.
    std::string_view name;
    std::string method = "POST";
    Key key = Key::Right;
    Body body = Body::Small;
    bool webViewAlive = true;
    Meanwhile meanwhile = Meanwhile::Nothing;
    std::string command = "plugin:window|start_dragging";
    // The answer: nothing for silence, else its status, Shell-Response header and body.
    struct Answer {
        int status;
        std::string_view outcome;  // the Shell-Response header, empty when there is none
        std::string_view body;     // its start, enough to tell the answer
    };
    // Empty means that the responder may not be called at all, which is checked as strictly as an
    // answer is.
    std::optional<Answer> answer;
    // Whether the router called the body reader; a call turned down by its key, method or command
    // length should not cost a read.
    bool bodyRead = true;
    bool parsedOffMainThread = false;
};

// A JSON string of this size: quick to parse, as the budget's cases send many.
std::string largeJson(std::size_t bytes) {
    // The two quotes count towards the size: 5 gives three letters between quotes. Sizes below 2
    // would wrap around, as the subtraction is unsigned.
    return '"' + std::string(bytes - 2, 'a') + '"';
}

// The routing as the backend reaches it: through the shell, with a window open, so that
// a reload or a closed window between a call and its answer is what the backend reports.
class CallRouting : public ::testing::Test {
  protected:
    CallRouting() { openShell(); }

    // A new launch with its window open: a case that closed the window starts again here.
    void openShell() {
        // The old shell goes first, while the backend and the queue it was built on are still
        // intact. Work left over from the last case is then dropped, so it cannot run against the
        // new shell.
        shell.reset();
        offMainThread.clear();
        backend = FakeBackend();
        shell = std::make_unique<Shell>(
            ShellStartup{.context = buildShellContext({.frontendLocation = std::string(kPage)}),
                         .invokeKey = std::string(kKey)},
            backend, nullptr, std::make_unique<HeldWork>(offMainThread));
        // The calls under test name the web view "main", so the launch has to be complete and a
        // page load begun before the first of them.
        shell->run();
        shell->ready();
        shell->pageLoad("main", PageLoadEvent::Started, std::string(kPage));
    }

    void happen(Meanwhile meanwhile) {
        if (meanwhile == Meanwhile::Reload) {
            shell->pageLoad("main", PageLoadEvent::Started, std::string(kPage));
            shell->pageLoad("main", PageLoadEvent::Finished, std::string(kPage));
        } else if (meanwhile == Meanwhile::WebViewGone) {
            // Used both before a call, for a web view already gone, and between a call and its
            // answer.
            shell->closeRequested("main");
        }
    }

    // The work handed off the main thread, then what it handed back.
    void runHeldWork() {
        // The queue is emptied before anything runs, so work posted meanwhile waits for the next
        // round and does not grow the vector being walked.
        for (auto& work : std::exchange(offMainThread, {})) {
            work();
        }
        // Answers to held work are given on the main thread, so without this step the parsing
        // would be done but nobody would have been told.
        backend.runPosted();
    }

    std::size_t queuedBytes() const { return shell->calls().queuedBodyBytes(); }

    static SchemeRequest request(const SchemeCase& call) {
        SchemeRequest request{.method = call.method, .path = "/" + call.command};
        request.headers.set("Content-Type", "application/json");
        // A missing key leaves the header out altogether, which is answered with a 500; a wrong
        // one is met with silence.
        if (call.key != Key::Missing) {
            request.headers.set(
                "Shell-Invoke-Key",
                std::string(call.key == Key::Right ? kKey : "abcdefghij0123456789"));
        }
        request.headers.set("Origin", "https://app.example.com");
        request.headers.set("Shell-Callback", "11");
        request.headers.set("Shell-Error", "22");
        return request;
    }

    FakeBackend backend;
    std::vector<std::function<void()>> offMainThread;
    // Declared last so that it is destroyed first, before the backend and the held work it refers
    // to.
    std::unique_ptr<Shell> shell;
};

// Shared by both tables: this command gets past the ACL and then fails for want of a channel id,
// which shows that it reached its handler.
const std::string kChannelFetch = "plugin:" + std::string(bridge::kChannelGroupName) + "|" +
                                  std::string(bridge::kFetchChannelDataCommandName);

TEST_F(CallRouting, SchemeCallsAreAnsweredOnceByTheirOwnRequestWithTheirBodyReadOnlyWhenNeeded) {
    const std::string small = R"({"value":1})";
    // One byte past the inline bound is enough to send the parsing to the work queue.
    const std::string large = largeJson(bridge::kInlineParseBytes + 1);
    const SchemeCase cases[] = {
        {.name = "a small call", .answer = SchemeCase::Answer{200, "error", kRefusal}},
        {.name = "a large call, parsed off the main thread",
         .body = Body::OverInlineSize,
         .answer = SchemeCase::Answer{200, "error", kRefusal},
         .parsedOffMainThread = true},
        {.name = "a body over the limit",
         .body = Body::OverLimit,
         .answer = SchemeCase::Answer{500, "", "request body is larger than the limit"}},
        {.name = "the channel fetch, the one command that passes",
         .command = kChannelFetch,
         .answer = SchemeCase::Answer{200, "error", "\"missing channel id header\""}},
        {.name = "a wrong key", .key = Key::Wrong, .bodyRead = false},
        {.name = "a command key over the bound",
         .command = std::string(bridge::kMaxCommandKeyBytes + 1, 'x'),
         .answer = SchemeCase::Answer{500, "", "command key is longer than the limit"},
         .bodyRead = false},
        {.name = "a wrong key on a large body",
         .key = Key::Wrong,
         .body = Body::OverInlineSize,
         .bodyRead = false},
        {.name = "a missing key",
         .key = Key::Missing,
         .answer = SchemeCase::Answer{500, "", "missing Shell-Invoke-Key header"},
         .bodyRead = false},
        {.name = "a preflight",
         .method = "OPTIONS",
         .answer = SchemeCase::Answer{200, "", ""},
         .bodyRead = false},
        {.name = "another method",
         .method = "GET",
         .answer = SchemeCase::Answer{405, "", "only POST and OPTIONS"},
         .bodyRead = false},
        {.name = "a web view that is gone",
         .webViewAlive = false,
         .answer = SchemeCase::Answer{500, "", "failed to acquire webview reference"},
         .bodyRead = false},
        {.name = "a large call whose document was reloaded meanwhile",
         .body = Body::OverInlineSize,
         .meanwhile = Meanwhile::Reload,
         .answer = SchemeCase::Answer{200, "error", kRefusal},
         .parsedOffMainThread = true},
        {.name = "a large call whose web view went meanwhile",
         .body = Body::OverInlineSize,
         .meanwhile = Meanwhile::WebViewGone,
         .parsedOffMainThread = true},
    };
    for (const SchemeCase& call : cases) {
        SCOPED_TRACE(call.name);
        openShell();
        // The window closes before the call here, so the request is answered with an error at
        // once; closed during the wait, it gets no answer.
        if (!call.webViewAlive) {
            happen(Meanwhile::WebViewGone);
        }
        bool bodyRead = false;
        std::vector<SchemeResponse> answers;
        shell->schemeRequest(
            "main", request(call),
            [&] {
                bodyRead = true;
                if (call.body == Body::OverLimit) {
                    // No bytes come with the flag, so the refusal has to rest on the flag and not
                    // on a measured size.
                    return bridge::RequestBody{.overLimit = true};
                }
                const std::string& text = call.body == Body::Small ? small : large;
                return bridge::RequestBody{.bytes = bridge::Bytes(text.begin(), text.end())};
            },
            [&](SchemeResponse response) { answers.push_back(std::move(response)); });
        // Checked before any held work runs: the body has to be read within the call itself, even
        // when it is parsed later.
        EXPECT_EQ(bodyRead, call.bodyRead);
        EXPECT_EQ(!offMainThread.empty(), call.parsedOffMainThread);
        if (!offMainThread.empty()) {
            EXPECT_TRUE(answers.empty()) << "answered before the body was parsed";
            EXPECT_EQ(queuedBytes(), large.size());
        }
        // A reload does not silence the call, as the answer goes to the request and not to the
        // document. A closed web view does, yet its share of the budget still has to return.
        happen(call.meanwhile);
        runHeldWork();
        EXPECT_EQ(queuedBytes(), 0u) << "the queued-body budget came back";

        // An assertion rather than an expectation, since front() below must not run on an empty
        // vector.
        ASSERT_EQ(answers.size(), call.answer ? 1u : 0u);
        if (!call.answer) {
            continue;
        }
        const SchemeResponse& response = answers.front();
        EXPECT_EQ(response.status, call.answer->status);
        std::string outcome;
        // A response without the header leaves the outcome empty, which is how the tables write
        // "none".
        for (const auto& [name, value] : response.headers) {
            if (name == "shell-response") {
                outcome = value;
            }
        }
        EXPECT_EQ(outcome, call.answer->outcome);
        const std::string body(response.body.begin(), response.body.end());
        // Just the start is compared, so an expected empty body, as for the preflight, accepts
        // whatever came.
        EXPECT_TRUE(body.starts_with(call.answer->body)) << body;
    }
}

TEST_F(CallRouting, LargeBodiesOverTheBudgetAreRefusedAtOnceAndTheBudgetComesBackWithTheAnswers) {
    // Exactly the size limit: each body is acceptable by itself, so a refusal can come only from
    // the budget.
    const std::string large = largeJson(bridge::kMaxBodyBytes);
    std::vector<SchemeResponse> answers;
    const auto send = [&] {
        shell->schemeRequest(
            "main", request({.body = Body::OverInlineSize}),
            [&] { return bridge::RequestBody{.bytes = bridge::Bytes(large.begin(), large.end())}; },
            [&](SchemeResponse response) { answers.push_back(std::move(response)); });
    };
    // Rounded down, since a remainder smaller than one body has no room for another. The loop
    // sends one more than fits: were fit 4, it would send five and the fifth would be refused.
    const std::size_t fit = kQueuedBodyBounds.perWebView.bytes / large.size();
    for (std::size_t i = 0; i <= fit; ++i) {
        send();
    }
    // The admitted calls still wait in the held queue, so the one answer here belongs to the last
    // call sent.
    ASSERT_EQ(answers.size(), 1u) << "only the call over the budget is answered yet";
    EXPECT_EQ(answers[0].status, 500);
    EXPECT_EQ(offMainThread.size(), fit);

    runHeldWork();
    EXPECT_EQ(answers.size(), fit + 1);
    EXPECT_EQ(queuedBytes(), 0u);
    send();  // the budget is whole again
    EXPECT_EQ(offMainThread.size(), 1u);
}

struct MessageCase {
    std::string_view name;
    std::string text;
    // Wrong and missing keys are treated alike for messages: no reply and no console error, unlike
    // a scheme request, which is told that its key is missing.
    Key key = Key::Right;
    bool webViewAlive = true;
    // Set as the backend sets it for a posted text too long to be copied.
    bool overLimit = false;
    Meanwhile meanwhile = Meanwhile::Nothing;
    // The reply: the callback it names and its JSON text; nothing for silence.
    std::optional<std::string> reply;
    // The start of the console.error the page is shown instead.
    std::optional<std::string> consoleError;
    bool readOffMainThread = false;
};

// A fallback call of the refused command, with a payload that makes its text this long.
std::string messageOfSize(std::size_t bytes, std::uint32_t callback = 11) {
    const std::string head = R"({"cmd":"plugin:window|start_dragging","callback":)" +
                             std::to_string(callback) + R"(,"error":)" +
                             std::to_string(callback + 1) + R"(,"payload":)";
    // The payload takes what the head and the closing brace leave. For 100 bytes and callback 11
    // the head is 73 long, the payload 26 with its quotes and the brace 1. Sizes too small for the
    // head and an empty payload would wrap around.
    return head + largeJson(bytes - head.size() - 1) + "}";
}

ScriptMessage messageOf(std::string text, Key key = Key::Right) {
    return ScriptMessage{
        .text = std::move(text),
        .frameUrl = std::string(kPage),
        .invokeKey = key == Key::Right   ? std::string(kKey)
                     : key == Key::Wrong ? "abcdefghij0123456789"
                                         : "",
    };
}

TEST_F(CallRouting, MessagesAreRepliedToTheCallbackTheyNameOrShowWhyTheyCannotBeRead) {
    const std::string call =
        R"({"cmd":"plugin:window|start_dragging","callback":11,"error":22,"payload":{}})";
    // Callback 21 makes the error number 22, so the large call expects the same reply as the small
    // one.
    const std::string large = messageOfSize(bridge::kInlineParseBytes + 1, 21);
    const std::string longCommand = R"({"cmd":")" +
                                    std::string(bridge::kMaxCommandKeyBytes + 1, 'x') +
                                    R"(","callback":11,"error":22})";
    // Within the page's limit of code units, but longer than it in bytes of UTF-8: a
    // character of three bytes is one code unit.
    std::string threeByteCharacters;
    // Half the limit in characters of three bytes each gives half the limit in code units but one
    // and a half times it in bytes, so a check of the UTF-8 size against the page's limit would
    // wrongly refuse it.
    threeByteCharacters.reserve(3 * (bridge::kMaxMessageBytes / 2));
    for (std::size_t i = 0; i < bridge::kMaxMessageBytes / 2; ++i) {
        threeByteCharacters += "\xE4\xB8\xAD";  // U+4E2D
    }
    const std::string wide =
        R"({"cmd":"plugin:window|start_dragging","callback":21,"error":22,"payload":")" +
        threeByteCharacters + R"("})";
    // The key is checked before the text is parsed: the same broken JSON gives a console error
    // with the right key and nothing with a wrong one, and a large text with a wrong key never
    // reaches the work queue.
    const MessageCase cases[] = {
        {.name = "a call", .text = call, .reply = "22 " + std::string(kRefusal)},
        {.name = "a call whose document was reloaded before its reply",
         .text = call,
         .meanwhile = Meanwhile::Reload,
         .reply = "22 " + std::string(kRefusal)},
        {.name = "a large call, read off the main thread",
         .text = large,
         .reply = "22 " + std::string(kRefusal),
         .readOffMainThread = true},
        {.name = "a call longer in UTF-8 than the limit but within it in code units",
         .text = wide,
         .reply = "22 " + std::string(kRefusal),
         .readOffMainThread = true},
        {.name = "a large call whose document was reloaded while it was read",
         .text = large,
         .meanwhile = Meanwhile::Reload,
         .reply = "22 " + std::string(kRefusal),
         .readOffMainThread = true},
        {.name = "a large call whose web view went while it was read",
         .text = large,
         .meanwhile = Meanwhile::WebViewGone,
         .readOffMainThread = true},
        {.name = "a large call with a wrong key, dropped unread", .text = large, .key = Key::Wrong},
        {.name = "a channel fetch",
         .text = R"({"cmd":")" + kChannelFetch + R"(","callback":11,"error":22,"payload":{}})",
         .reply = "22 \"missing channel id header\""},
        {.name = "a command key over the bound",
         .text = longCommand,
         .reply = "22 \"command key is longer than the limit of 1024 bytes\""},
        {.name = "a command key over the bound, with a wrong key",
         .text = longCommand,
         .key = Key::Wrong},
        {.name = "a wrong key", .text = call, .key = Key::Wrong},
        {.name = "no key", .text = call, .key = Key::Missing},
        {.name = "a web view that is gone", .text = call, .webViewAlive = false},
        {.name = "text that is not JSON", .text = "{", .consoleError = "console.error("},
        {.name = "text that is not JSON, with a wrong key, shown nothing",
         .text = "{",
         .key = Key::Wrong},
        {.name = "a message over the limit, not read at all",
         .text = std::string(bridge::kMaxMessageUtf8Bytes + 1, ' '),
         .consoleError = "console.error("},
        {.name = "a message too long to copy", .overLimit = true, .consoleError = "console.error("},
    };
    for (const MessageCase& message : cases) {
        SCOPED_TRACE(message.name);
        openShell();
        if (!message.webViewAlive) {
            happen(Meanwhile::WebViewGone);
        }
        // Scripts run while the shell was opening would otherwise be counted as errors shown for
        // this message.
        backend.scripts.clear();
        std::vector<std::string> replies;
        ScriptMessage posted = messageOf(message.text, message.key);
        posted.overLimit = message.overLimit;
        shell->scriptMessage("main", std::move(posted),
                             [&](std::string text) { replies.push_back(std::move(text)); });
        EXPECT_TRUE(replies.empty()) << "a reply is given on the main thread's next turn";
        EXPECT_EQ(!offMainThread.empty(), message.readOffMainThread);
        happen(message.meanwhile);
        // Needed for small messages too: they hold no work off the main thread, but their replies
        // wait among the backend's posted work.
        runHeldWork();

        ASSERT_EQ(replies.size(), message.reply ? 1u : 0u);
        if (message.reply) {
            EXPECT_TRUE(replies[0].starts_with(*message.reply)) << replies[0];
        }
        // Reply and console error are counted apart, so a case that expects silence fails if
        // either turns up.
        ASSERT_EQ(backend.scripts.size(), message.consoleError ? 1u : 0u);
        if (message.consoleError) {
            EXPECT_TRUE(backend.scripts[0].starts_with(*message.consoleError));
            EXPECT_LT(backend.scripts[0].size(), 200u) << "the error does not repeat the text";
        }
        // Holds for every ending, including a dropped message and a closed web view; a share kept
        // back would slowly block later messages.
        EXPECT_EQ(shell->calls().waitingMessages().calls, 0u) << "the budget came back";
        EXPECT_EQ(shell->calls().waitingMessages().bytes, 0u);
    }
}

TEST_F(CallRouting, AWebViewsMessagesAreAnsweredInTheOrderTheyCameThoughLargeOnesAreReadElsewhere) {
    std::vector<std::string> replies;
    // Small, large, small, large, small: each names its own callbacks (i, i + 1).
    const std::size_t sizes[] = {100, bridge::kInlineParseBytes + 1, 100,
                                 bridge::kInlineParseBytes + 1, 100};
    for (std::uint32_t i = 0; i < std::size(sizes); ++i) {
        // The callbacks are 0, 10, 20, 30 and 40, so the replies should begin with 1, 11, 21, 31
        // and 41.
        shell->scriptMessage("main", messageOf(messageOfSize(sizes[i], 10 * i)),
                             [&](std::string text) { replies.push_back(std::move(text)); });
    }
    // The first small one is read at once; the rest wait behind the large one.
    EXPECT_EQ(offMainThread.size(), 1u);
    // The first message still counts although it has been read: its share is returned with its
    // reply, not with the reading.
    EXPECT_EQ(shell->calls().waitingMessages().calls, 5u);
    // Posted work alone, with the large message still held: the first reply comes out and the
    // small message behind the large one stays back.
    backend.runPosted();
    EXPECT_EQ(replies.size(), 1u);
    // Finishing one large message lets the next be handed out, so one pass is not enough. The
    // bound on rounds ends the test if work kept coming.
    for (std::size_t round = 0; !offMainThread.empty(); ++round) {
        ASSERT_LT(round, 5u);
        runHeldWork();
    }
    ASSERT_EQ(replies.size(), 5u);
    for (std::uint32_t i = 0; i < std::size(sizes); ++i) {
        // The space after the number matters: without it, "1" would also match a reply beginning
        // with 11.
        EXPECT_TRUE(replies[i].starts_with(std::to_string(10 * i + 1) + " ")) << replies[i];
    }
    EXPECT_EQ(shell->calls().waitingMessages().calls, 0u);
}

TEST_F(CallRouting, MessagesOverTheBudgetAreRefusedAtOnceAndTheBudgetComesBackWithTheReplies) {
    const BudgetBound bound = kWaitingMessageBounds.perWebView;
    std::vector<std::string> replies;
    const auto send = [&](std::string text) {
        shell->scriptMessage("main", messageOf(std::move(text)),
                             [&](std::string reply) { replies.push_back(std::move(reply)); });
    };
    // A refused message gets no reply; the page is shown the reason in a script, so refusals are
    // counted there.
    const auto refusals = [&] {
        return std::count_if(
            backend.scripts.begin(), backend.scripts.end(), [](const std::string& script) {
                return script.find("too many messages are waiting") != std::string::npos;
            });
    };
    // Large messages take the bytes: as many as fit wait, one large one is read, and the
    // next is refused at once, before anything is read of it.
    const std::string large = messageOfSize(bridge::kMaxMessageBytes / 2);
    // The whole text counts, envelope included, so the size divided by is that of the message and
    // not of its payload.
    const std::size_t fit = bound.bytes / large.size();
    for (std::size_t i = 0; i <= fit; ++i) {
        send(large);
    }
    EXPECT_EQ(refusals(), 1);
    EXPECT_EQ(offMainThread.size(), 1u);
    EXPECT_EQ(shell->calls().waitingMessages().calls, fit);
    EXPECT_EQ(shell->calls().waitingMessages().bytes, fit * large.size());
    // Large messages are read one at a time, each handed out after the one before, so this runs
    // until none is left.
    while (!offMainThread.empty()) {
        runHeldWork();
    }
    EXPECT_EQ(replies.size(), fit);
    EXPECT_EQ(shell->calls().waitingMessages().calls, 0u);

    // Small ones take the count, here behind one large one that is being read.
    backend.scripts.clear();
    replies.clear();
    send(large);
    // Together with the large message this sends one more than the count allows: with a bound of
    // 4, one large and four small, the last of them refused. At 100 bytes each, the small ones
    // reach the count before the bytes.
    for (std::size_t i = 1; i <= bound.calls; ++i) {
        send(messageOfSize(100));
    }
    EXPECT_EQ(refusals(), 1);
    EXPECT_EQ(shell->calls().waitingMessages().calls, bound.calls);
    // One pass is enough here, as the large message was the only one held and the small ones
    // behind it are read on the main thread.
    runHeldWork();
    EXPECT_EQ(replies.size(), bound.calls);
    EXPECT_EQ(shell->calls().waitingMessages().calls, 0u);
    send(large);  // the budget is whole again
    // Still the one refusal from before, so the message just sent was admitted.
    EXPECT_EQ(refusals(), 1);
}

}  // namespace
}  // namespace halvardine::desktop
