#include "desktop/call_router.hpp"

#include <utility>

#include "bridge/message_protocol.hpp"
#include "bridge/scheme_protocol.hpp"
#include "bridge/scripts/page_scripts.hpp"
#include "desktop/main_thread.hpp"

namespace halvardine::desktop {
namespace {

// The channel-data group: the one command a page can reach under the compiled-in
// policy, by which it collects large channel messages.
class ChannelDataGroup final : public policy::CommandGroup {
  public:
    explicit ChannelDataGroup(bridge::ChannelDataCache& cache) : cache_(cache) {}
    std::string_view name() const override { return bridge::kChannelGroupName; }
    bool handle(bridge::CallRecord& call, const policy::Resolution&,
                bridge::Responder& responder) override {
        if (call.commandKey != bridge::kFetchChannelDataCommandName) {
            return false;
        }
        responder.respond(bridge::fetchChannelData(call.headers, cache_));
        return true;
    }

  private:
    bridge::ChannelDataCache& cache_;
};

// The answer may come from any thread; replies are given on the main one, which is also
// where the reply is let go of, on the loop's next turn.
void replyLater(Backend& backend, MessageReply reply, std::string text) {
    backend.post(
        [reply = std::move(reply), text = std::move(text)]() mutable { reply(std::move(text)); });
}

// Whether reading a message takes long enough to hold the window: one larger than the
// scheme transport's inline size, and within what is read, since a longer one is refused
// unread.
bool readsOffMainThread(const ScriptMessage& message) {
    const std::size_t size = message.text.size();
    return !message.overLimit && size > bridge::kInlineParseBytes &&
           size <= bridge::kMaxMessageUtf8Bytes;
}

// One waiting message's share of the budget, given back when it goes. The budget is
// counted on the main thread, where a share almost always goes; one let go of elsewhere
// (a responder dropped unanswered on another thread) gives it back from there.
class BudgetShare {
  public:
    BudgetShare(Backend& backend, std::weak_ptr<CallBudget> budget, std::string webViewLabel,
                std::size_t bytes)
        : backend_(backend),
          budget_(std::move(budget)),
          label_(std::move(webViewLabel)),
          bytes_(bytes) {}
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;
    ~BudgetShare() {
        auto giveBack = [budget = std::move(budget_), label = std::move(label_), bytes = bytes_] {
            if (const auto held = budget.lock()) {
                held->release(label, bytes);
            }
        };
        if (isMainThread()) {
            giveBack();
        } else {
            backend_.post(std::move(giveBack));
        }
    }

  private:
    Backend& backend_;
    std::weak_ptr<CallBudget> budget_;
    std::string label_;
    std::size_t bytes_;
};

}  // namespace

CallRouter::CallRouter(CallRouterSetup setup, Backend& backend, std::unique_ptr<WorkQueue> workers)
    : backend_(backend),
      frontendLocation_(setup.frontendLocation),
      waitingMessages_(std::make_shared<CallBudget>(kWaitingMessageBounds)),
      commandGroupScripts_(
          bridge::scripts::renderCommandGroupScripts({.osName = backend.osName()})),
      gate_(policy::GateDependencies{
          .invokeKey = std::move(setup.invokeKey),
          .frontendLocation = std::move(setup.frontendLocation),
          .authority = setup.authority,
          .schemes = customSchemes_,
          .groups = commandGroups_,
      }),
      workers_(workers != nullptr ? std::move(workers) : std::make_unique<WorkerPool>(2)) {
    commandGroups_.add(std::make_unique<ChannelDataGroup>(channelData_));
}

void CallRouter::openWebView(std::string_view webViewLabel, std::string_view windowLabel) {
    auto window = std::make_unique<policy::WindowReference>();
    window->windowLabel = windowLabel;
    callers_.insert_or_assign(std::string(webViewLabel),
                              Caller{.window = std::move(window), .opening = ++openings_});
}

void CallRouter::closeWebView(std::string_view webViewLabel) {
    if (const auto found = callers_.find(webViewLabel); found != callers_.end()) {
        callers_.erase(found);
    }
}

CallRouter::Caller* CallRouter::callerOf(std::string_view webViewLabel) {
    const auto found = callers_.find(webViewLabel);
    return found == callers_.end() ? nullptr : &found->second;
}

bool CallRouter::isLocalOrigin(const url::Url& page) const {
    return std::holds_alternative<policy::LocalOrigin>(
        policy::classifyOrigin(page, frontendLocation_, customSchemes_));
}

void CallRouter::callGate(std::string_view webViewLabel, bridge::CallRecord call,
                          bridge::Responder responder) {
    if (Caller* caller = callerOf(webViewLabel)) {
        gate_.receive(
            std::move(call),
            policy::CallingWebView{.label = std::string(webViewLabel), .window = *caller->window},
            std::move(responder));
    }
}

void CallRouter::schemeRequest(std::string_view webViewLabel, SchemeRequest request,
                               const std::function<bridge::RequestBody()>& readBody,
                               std::function<void(SchemeResponse)> answer) {
    Caller* caller = callerOf(webViewLabel);
    // A request of a web view that is gone is answered before any address is read.
    url::LastParsedUrl noWebView;
    auto headers = bridge::readSchemeHeaders(
        std::move(request),
        caller != nullptr ? bridge::WebViewState::Alive : bridge::WebViewState::Gone,
        caller != nullptr ? caller->schemeOrigins : noWebView);
    if (auto* response = std::get_if<SchemeResponse>(&headers)) {
        answer(std::move(*response));
        return;
    }
    auto pending = std::get<bridge::PendingBody>(std::move(headers));
    // A call with a wrong key is dropped before anything is spent on its body, not even
    // reading it: the gate would drop it unanswered after all that work.
    if (!gate_.admitsKey(pending.record.invokeKey, webViewLabel)) {
        return;
    }
    bridge::RequestBody body = readBody();
    pending.body = std::move(body.bytes);
    pending.overLimit = body.overLimit;
    if (bridge::parsesLargeBody(pending)) {
        parseOffMainThread(webViewLabel, std::move(pending), std::move(answer));
        return;
    }
    finishSchemeCall(webViewLabel, bridge::readSchemeBody(std::move(pending)), std::move(answer));
}

void CallRouter::parseOffMainThread(std::string_view webViewLabel, bridge::PendingBody pending,
                                    std::function<void(SchemeResponse)> answer) {
    // Parsing a large JSON body takes long enough to freeze the window: it is parsed on
    // the workers, and the record comes back to the main thread for the gate. The bodies
    // waiting there are bounded, since a page can send them faster than they are parsed.
    const std::size_t bytes = pending.body.size();
    if (!queuedBodies_.reserve(webViewLabel, bytes)) {
        answer(bridge::errorResponse(
            "too many large calls are waiting to be read; send this one again once some "
            "are answered"));
        return;
    }
    workers_->post([this, label = std::string(webViewLabel), bytes, pending = std::move(pending),
                    answer = std::move(answer)]() mutable {
        auto outcome =
            std::make_shared<bridge::SchemeOutcome>(bridge::readSchemeBody(std::move(pending)));
        // The answer holds the engine's request, which may only be released on the main
        // thread: it moves there whole, and no copy of it is left to die on this one.
        backend_.post([this, label = std::move(label), bytes, outcome, answer = std::move(answer)] {
            queuedBodies_.release(label, bytes);
            finishSchemeCall(label, std::move(*outcome), answer);
        });
    });
}

void CallRouter::finishSchemeCall(std::string_view webViewLabel, bridge::SchemeOutcome outcome,
                                  std::function<void(SchemeResponse)> answer) {
    if (auto* response = std::get_if<SchemeResponse>(&outcome)) {
        answer(std::move(*response));
        return;
    }
    callGate(webViewLabel, std::get<bridge::CallRecord>(std::move(outcome)),
             bridge::Responder([answer = std::move(answer)](const bridge::Answer& result) {
                 answer(bridge::schemeResponse(result));
             }));
}

void CallRouter::scriptMessage(std::string_view webViewLabel, ScriptMessage message,
                               MessageReply reply) {
    Caller* caller = callerOf(webViewLabel);
    if (caller == nullptr) {
        return;  // the web view is gone, and a call of it could not reach the gate anyway
    }
    // A message without the key is dropped before anything is spent on it, as a scheme
    // call is: the gate would drop it unanswered after all that work, and a console error
    // about its text would tell a page without the key what the shell made of it.
    if (!gate_.admitsKey(message.invokeKey, webViewLabel)) {
        return;
    }
    // Counted before anything else is spent on it. The relay keeps each document within
    // a smaller budget and tells the call why; only messages of documents gone, or of
    // several web views, come this far, and no callback of theirs is known before the
    // text is read.
    const std::size_t bytes = message.text.size();
    if (!waitingMessages_->reserve(webViewLabel, bytes)) {
        backend_.evaluateScript(
            webViewLabel,
            bridge::consoleErrorScript("too many messages are waiting to be read or answered; send "
                                       "this one again once some are answered"));
        return;
    }
    caller->messages.push_back(WaitingMessage{
        .message = std::move(message),
        .reply = holdingShare(webViewLabel, bytes, std::move(reply)),
    });
    readMessages(webViewLabel);
}

MessageReply CallRouter::holdingShare(std::string_view webViewLabel, std::size_t bytes,
                                      MessageReply reply) {
    auto share =
        std::make_shared<BudgetShare>(backend_, waitingMessages_, std::string(webViewLabel), bytes);
    return [share = std::move(share), reply = std::move(reply)](std::string text) {
        reply(std::move(text));
    };
}

void CallRouter::readMessages(std::string_view webViewLabel) {
    // Looked up again after every message: a call can close its own web view.
    for (Caller* caller = callerOf(webViewLabel);
         caller != nullptr && !caller->readingOffMainThread && !caller->messages.empty();
         caller = callerOf(webViewLabel)) {
        WaitingMessage next = std::move(caller->messages.front());
        caller->messages.pop_front();
        if (!readsOffMainThread(next.message)) {
            auto outcome = bridge::readScriptMessage(next.message, caller->messageFrames);
            finishMessage(webViewLabel, std::move(outcome), std::move(next.reply));
            continue;
        }
        // Reading a large message takes long enough to hold the window: it is read on the
        // workers, and what it came to comes back to the main thread for the gate.
        caller->readingOffMainThread = true;
        workers_->post([this, label = std::string(webViewLabel), opening = caller->opening,
                        next = std::move(next)]() mutable {
            url::LastParsedUrl frames;
            auto outcome = std::make_shared<bridge::ScriptMessageOutcome>(
                bridge::readScriptMessage(next.message, frames));
            // The reply holds the engine's, which is let go of on the main thread: it moves
            // there whole, and the text goes here.
            backend_.post([this, label = std::move(label), opening, outcome,
                           reply = std::move(next.reply)]() mutable {
                Caller* caller = callerOf(label);
                if (caller == nullptr || caller->opening != opening) {
                    return;
                }
                caller->readingOffMainThread = false;
                finishMessage(label, std::move(*outcome), std::move(reply));
                readMessages(label);
            });
        });
        return;
    }
}

void CallRouter::finishMessage(std::string_view webViewLabel, bridge::ScriptMessageOutcome outcome,
                               MessageReply reply) {
    if (auto* script = std::get_if<bridge::EvaluateScript>(&outcome)) {
        backend_.evaluateScript(webViewLabel, std::move(script->script));
        return;
    }
    if (auto* refused = std::get_if<bridge::RefusedCall>(&outcome)) {
        replyLater(backend_, std::move(reply),
                   bridge::answerReply(bridge::errorMessage(std::move(refused->error)), 0,
                                       refused->errorCallback));
        return;
    }
    auto* call = std::get_if<bridge::CallRecord>(&outcome);
    if (call == nullptr) {
        return;  // a message from a document without an absolute address: nothing runs
    }
    const std::uint32_t success = call->successCallback;
    const std::uint32_t error = call->errorCallback;
    Backend& backend = backend_;
    callGate(webViewLabel, std::move(*call),
             bridge::Responder([&backend, success, error,
                                reply = std::move(reply)](const bridge::Answer& result) mutable {
                 replyLater(backend, std::move(reply), bridge::answerReply(result, success, error));
             }));
}

}  // namespace halvardine::desktop
