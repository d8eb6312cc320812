#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/channel.hpp"
#include "bridge/message_protocol.hpp"
#include "desktop/backend.hpp"
#include "desktop/call_budget.hpp"
#include "desktop/worker_pool.hpp"
#include "policy/call_origin.hpp"
#include "policy/calling_web_view.hpp"
#include "policy/command_authority.hpp"
#include "policy/command_group.hpp"
#include "policy/gate.hpp"
#include "url/url.hpp"

namespace halvardine::desktop {

// What the router judges calls by: this launch's key, the frontend's address and the
// compiled-in policy, which outlives the router.
struct CallRouterSetup {
    std::string invokeKey;
    url::Url frontendLocation;
    const policy::CommandAuthority& authority;
};

// Takes every page call from both transports to the gate and its answer back: it reads
// a scheme request's headers, compares its key before a byte of its body is read, parses
// large bodies off the main thread within the queued-body budget, reads fallback
// messages within the waiting-message budget, large ones off the main thread and each
// web view's in the order they came, and answers each call exactly once by the way it
// came (or drops it, as the gate says). It owns the gate, the command groups (the
// channel-data group is the only one) and the workers. Used on the main thread only.
class CallRouter {
  public:
    // `workers` reads large bodies and messages; without one, a pool of the router's own does.
    CallRouter(CallRouterSetup setup, Backend& backend,
               std::unique_ptr<WorkQueue> workers = nullptr);

    // Calls of a web view reach the gate from when it is opened until it is closed; calls
    // of any other web view are answered as a gone web view's, or dropped.
    void openWebView(std::string_view webViewLabel, std::string_view windowLabel);
    void closeWebView(std::string_view webViewLabel);

    // The two transports, as the backend reports them (EventSink).
    void schemeRequest(std::string_view webViewLabel, SchemeRequest request,
                       const std::function<bridge::RequestBody()>& readBody,
                       std::function<void(SchemeResponse)> answer);
    void scriptMessage(std::string_view webViewLabel, ScriptMessage message, MessageReply reply);

    // Whether a page of this address counts as the app's own, as the gate classes callers.
    bool isLocalOrigin(const url::Url& page) const;
    // The command groups' page scripts, rendered once for every web view.
    const std::vector<std::string>& commandGroupScripts() const { return commandGroupScripts_; }
    // The bytes of large bodies handed to the workers whose calls are not yet back.
    std::size_t queuedBodyBytes() const { return queuedBodies_.total().bytes; }
    // The fallback messages not yet answered, and their bytes.
    BudgetBound waitingMessages() const { return waitingMessages_->total(); }

  private:
    // A fallback message waiting to be read; its reply holds its share of the budget.
    struct WaitingMessage {
        ScriptMessage message;
        MessageReply reply;
    };

    // What the router keeps of one web view between its calls.
    struct Caller {
        std::unique_ptr<policy::WindowReference> window;
        // Tells this web view from one opened later under the same label, for work that
        // comes back from the workers.
        std::uint64_t opening = 0;
        // The addresses its calls came from, one per transport: each call names its page
        // again, and parsing the same text for every call would be most of the call's cost.
        url::LastParsedUrl schemeOrigins;
        url::LastParsedUrl messageFrames;
        // Its fallback messages not yet read, in the order they came, and whether the
        // one before them is being read on the workers: the rest wait behind it, so that
        // the gate takes, and answers, a web view's messages in the order they were posted.
        std::deque<WaitingMessage> messages;
        bool readingOffMainThread = false;
    };

    Caller* callerOf(std::string_view webViewLabel);
    // Hands a call to the gate on behalf of a web view, or drops it when the web view is gone.
    void callGate(std::string_view webViewLabel, bridge::CallRecord call,
                  bridge::Responder responder);
    // Answers a scheme request whose record could not be built, or hands the record to
    // the gate with a responder that answers the request.
    void finishSchemeCall(std::string_view webViewLabel, bridge::SchemeOutcome outcome,
                          std::function<void(SchemeResponse)> answer);
    // Parses a large body on the workers and finishes its call back on the main thread.
    void parseOffMainThread(std::string_view webViewLabel, bridge::PendingBody pending,
                            std::function<void(SchemeResponse)> answer);
    // The reply that gives the message's share of the budget back once the last copy of
    // it goes: when it has been given, or when the message came to nothing.
    MessageReply holdingShare(std::string_view webViewLabel, std::size_t bytes, MessageReply reply);
    // Reads a web view's waiting messages in order: small ones at once, until one is large
    // enough to hold the window, which goes to the workers while the rest wait.
    void readMessages(std::string_view webViewLabel);
    // Does what the reading of a message came to.
    void finishMessage(std::string_view webViewLabel, bridge::ScriptMessageOutcome outcome,
                       MessageReply reply);

    Backend& backend_;
    url::Url frontendLocation_;
    // Before the callers, whose waiting messages give their shares back as they go. Held
    // by a shared pointer, which a share holds weakly: a reply may outlive the router.
    std::shared_ptr<CallBudget> waitingMessages_;
    std::map<std::string, Caller, std::less<>> callers_;
    std::uint64_t openings_ = 0;
    std::vector<std::string> commandGroupScripts_;
    bridge::ChannelDataCache channelData_;
    policy::CustomSchemeTable customSchemes_;
    policy::CommandGroupRegistry commandGroups_;
    policy::Gate gate_;
    CallBudget queuedBodies_{kQueuedBodyBounds};
    // Last, so that it is destroyed first: its work reaches the members above.
    std::unique_ptr<WorkQueue> workers_;
};

}  // namespace halvardine::desktop
