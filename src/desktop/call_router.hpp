#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/channel.hpp"
#include "desktop/backend.hpp"
#include "desktop/queued_bodies.hpp"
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
// messages, and answers each call exactly once by the way it came (or drops it, as the
// gate says). It owns the gate, the command groups (the channel-data group is the only
// one) and the workers. Used on the main thread only.
class CallRouter {
  public:
    // `workers` runs the parsing of large bodies; without one, a pool of the router's own does.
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
    void scriptMessage(std::string_view webViewLabel, const ScriptMessage& message,
                       MessageReply reply);

    // Whether a page of this address counts as the app's own, as the gate classes callers.
    bool isLocalOrigin(const url::Url& page) const;
    // The command groups' page scripts, rendered once for every web view.
    const std::vector<std::string>& commandGroupScripts() const { return commandGroupScripts_; }
    // The bytes of large bodies handed to the workers whose calls are not yet back.
    std::size_t queuedBodyBytes() const { return queuedBodies_.total(); }

  private:
    // What the router keeps of one web view between its calls.
    struct Caller {
        std::unique_ptr<policy::WindowReference> window;
        // The addresses its calls came from, one per transport: each call names its page
        // again, and parsing the same text for every call would be most of the call's cost.
        url::LastParsedUrl schemeOrigins;
        url::LastParsedUrl messageFrames;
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

    Backend& backend_;
    url::Url frontendLocation_;
    std::map<std::string, Caller, std::less<>> callers_;
    std::vector<std::string> commandGroupScripts_;
    bridge::ChannelDataCache channelData_;
    policy::CustomSchemeTable customSchemes_;
    policy::CommandGroupRegistry commandGroups_;
    policy::Gate gate_;
    QueuedBodies queuedBodies_;
    // Last, so that it is destroyed first: its work reaches the members above.
    std::unique_ptr<WorkQueue> workers_;
};

}  // namespace halvardine::desktop
