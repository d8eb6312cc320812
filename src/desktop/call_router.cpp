#include "desktop/call_router.hpp"

#include <utility>

#include "bridge/message_protocol.hpp"
#include "bridge/scheme_protocol.hpp"
#include "bridge/scripts/page_scripts.hpp"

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

}  // namespace

CallRouter::CallRouter(CallRouterSetup setup, Backend& backend, std::unique_ptr<WorkQueue> workers)
    : backend_(backend),
      frontendLocation_(setup.frontendLocation),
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
    callers_.insert_or_assign(std::string(webViewLabel), Caller{.window = std::move(window)});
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

void CallRouter::scriptMessage(std::string_view webViewLabel, const ScriptMessage& message,
                               MessageReply reply) {
    Caller* caller = callerOf(webViewLabel);
    if (caller == nullptr) {
        return;  // the web view is gone, and a call of it could not reach the gate anyway
    }
    auto outcome = bridge::readScriptMessage(message, caller->messageFrames);
    if (auto* script = std::get_if<bridge::EvaluateScript>(&outcome)) {
        backend_.evaluateScript(webViewLabel, std::move(script->script));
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
                 // The answer may come from any thread; replies are given on the main one,
                 // which is also where the reply is let go of.
                 backend.post([reply = std::move(reply),
                               text = bridge::answerReply(result, success, error)]() mutable {
                     reply(std::move(text));
                 });
             }));
}

}  // namespace halvardine::desktop
