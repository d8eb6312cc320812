#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bridge/channel.hpp"
#include "desktop/backend.hpp"
#include "desktop/frontend_recovery.hpp"
#include "desktop/menu.hpp"
#include "desktop/named_events.hpp"
#include "desktop/page_load_tracker.hpp"
#include "desktop/page_responsiveness.hpp"
#include "desktop/queued_bodies.hpp"
#include "desktop/shell_context.hpp"
#include "desktop/window_notifications.hpp"
#include "desktop/window_registry.hpp"
#include "desktop/worker_pool.hpp"
#include "policy/call_origin.hpp"
#include "policy/calling_web_view.hpp"
#include "policy/command_group.hpp"
#include "policy/gate.hpp"

namespace halvardine::desktop {

// What start-up hands to the shell: the compiled-in context, this launch's
// invoke key and the page-call bridge script rendered with it.
struct ShellStartup {
    std::unique_ptr<desktop::ShellContext> context;
    std::string invokeKey;
    std::string bridgeScript;
};

// The portable application: it owns the shell state for the whole run, turns
// the backend's notifications into the application's lifecycle and decides
// everything the backend then carries out.
class Shell final : public desktop::EventSink {
  public:
    Shell(ShellStartup startup, desktop::Backend& backend);

    // Builds the default menu, runs the loop and returns the exit code.
    int run();

    enum class State { Launching, Running, Exiting, Ended };
    State state() const { return state_; }
    const WindowRegistry& windows() const { return windows_; }
    // The shell's own listeners of named events; none in this application.
    EventBus& events() { return events_; }

    // desktop::EventSink
    void ready() override;
    void reopen(bool anyWindowVisible) override;
    void opened(std::vector<std::string> urls) override;
    void exiting() override;
    void closeRequested(std::string_view windowLabel) override;
    void destroyed(std::string_view windowLabel) override;
    void windowFact(std::string_view windowLabel, const desktop::WindowFact& fact) override;
    void schemeRequest(std::string_view webViewLabel, desktop::SchemeRequest request,
                       std::function<bridge::RequestBody()> readBody,
                       std::function<void(desktop::SchemeResponse)> answer) override;
    desktop::SchemeResponse assetRequest(std::string_view webViewLabel,
                                         std::string_view uri) override;
    void scriptMessage(std::string_view webViewLabel, desktop::ScriptMessage message,
                       desktop::MessageReply reply) override;
    void pageLoad(std::string_view webViewLabel, desktop::PageLoadEvent event,
                  std::string url) override;
    void sideButton(std::string_view webViewLabel, const desktop::SideButtonEvent& event) override;
    bool mediaCaptureAllowed(std::string_view webViewLabel) override;
    PolicyDecision documentResponse(std::string_view webViewLabel, std::string_view address,
                                    int status) override;
    void loadFailed(std::string_view webViewLabel, const LoadFailure& failure) override;
    void networkChanged(bool available) override;
    void pageProcessEnded(std::string_view webViewLabel, PageEndReason reason) override;
    void pageResponsive(std::string_view webViewLabel, bool responsive) override;
    void unresponsivePromptAnswered(std::string_view webViewLabel,
                                    UnresponsiveChoice choice) override;

    // Told whenever a window's offline page is shown (with its reason) or the app replaces
    // it (nothing). Developer builds print it; the shipped program sets none.
    using OfflineObserver =
        std::function<void(std::string_view windowLabel, std::optional<OfflineReason> reason)>;
    void observeOffline(OfflineObserver observer) { offlineObserver_ = std::move(observer); }

    // What the shell did about a window's page process: "reloaded", "stopped-page" (with
    // the stopped page's reason), "prompt-shown" or "prompt-hidden". Developer builds print
    // it; the shipped program sets none.
    using PageProcessObserver = std::function<void(std::string_view windowLabel,
                                                   std::string_view what, std::string_view reason)>;
    void observePageProcess(PageProcessObserver observer) {
        pageProcessObserver_ = std::move(observer);
    }

  private:
    // What the shell keeps per window beside the registry, on the main thread.
    struct WindowState {
        url::Url page;
        WindowNotifier notifier;
        PageLoadTracker pageLoads;
        // The address of the document the web view shows: the last committed load.
        std::string committedPage;
        std::unique_ptr<policy::WindowReference> reference;
        FrontendRecovery recovery;
        PageProcessRecovery processRecovery;
        PageResponsiveness responsiveness;
        // Bumped by every scheduled attempt, so that only the latest one runs.
        unsigned retryGeneration = 0;
        // The addresses its calls came from, one per transport: each call names its page
        // again, and parsing the same text for every call would be most of the call's cost.
        url::LastParsedUrl schemeOrigins;
        url::LastParsedUrl messageFrames;
    };

    void createWindow(const app::WindowSettings& settings);
    WindowState* stateOf(std::string_view label);
    bool isLocalOrigin(const url::Url& page) const;
    // Hands a call to the gate on behalf of a web view, or drops it when the web
    // view is gone.
    void callGate(std::string_view webViewLabel, bridge::CallRecord call,
                  bridge::Responder responder);
    // Answers a scheme request whose record could not be built, or hands the record to
    // the gate with a responder that answers the request.
    void finishSchemeCall(std::string_view webViewLabel, bridge::SchemeOutcome outcome,
                          std::function<void(desktop::SchemeResponse)> answer);
    // Whether a page listens for this window's close request. No page can
    // register a listener under the compiled-in policy, so this is always false.
    bool pageListensForClose(std::string_view windowLabel) const;
    // Loads the frontend again after the window's next delay.
    void scheduleRetry(std::string_view windowLabel);
    void retryNow(std::string_view windowLabel);
    // Asks about the unresponsive page once the stretch's patience has run out.
    void schedulePrompt(std::string_view windowLabel, unsigned stretch);
    void notePageProcess(std::string_view windowLabel, std::string_view what,
                         std::string_view reason = "");

    ShellStartup startup_;
    desktop::Backend& backend_;
    WindowRegistry windows_;
    std::map<std::string, WindowState, std::less<>> windowStates_;
    EventBus events_;
    std::vector<std::string> commandGroupScripts_;
    bridge::ChannelDataCache channelData_;
    policy::CustomSchemeTable customSchemes_;
    policy::CommandGroupRegistry commandGroups_;
    policy::Gate gate_;
    ResourceTable applicationResources_;
    State state_ = State::Launching;
    bool networkAvailable_ = true;
    OfflineObserver offlineObserver_;
    PageProcessObserver pageProcessObserver_;
    // Last, so that it is destroyed first: its work reaches the members above.
    WorkerPool workers_{2};
    QueuedBodies queuedBodies_;
};

}  // namespace halvardine::desktop
