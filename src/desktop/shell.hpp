#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "desktop/backend.hpp"
#include "desktop/call_router.hpp"
#include "desktop/developer_events.hpp"
#include "desktop/menu.hpp"
#include "desktop/named_events.hpp"
#include "desktop/page_health.hpp"
#include "desktop/page_load_tracker.hpp"
#include "desktop/shell_context.hpp"
#include "desktop/window_notifications.hpp"
#include "desktop/window_registry.hpp"

namespace halvardine::desktop {

// What start-up hands to the shell: the compiled-in context, this launch's
// invoke key and the page-call bridge script rendered with it.
struct ShellStartup {
    std::unique_ptr<desktop::ShellContext> context;
    std::string invokeKey;
    std::string bridgeScript;
};

// The portable application's lifecycle: it owns the shell state for the whole run,
// builds the windows when the loop is ready and ends the loop when the last one goes,
// turns window facts into named events, and hands page calls to the call router and
// everything about a page's health to that window's PageHealth.
class Shell final : public desktop::EventSink {
  public:
    // `developerEvents`, when given, hears what developer builds watch; it outlives the shell.
    // `workers` runs the calls' slow work off the main thread; without one, the call router
    // keeps a pool of its own.
    Shell(ShellStartup startup, desktop::Backend& backend,
          DeveloperEvents* developerEvents = nullptr, std::unique_ptr<WorkQueue> workers = nullptr);

    // Builds the default menu, runs the loop and returns the exit code.
    int run();

    enum class State { Launching, Running, Exiting, Ended };
    State state() const { return state_; }
    const WindowRegistry& windows() const { return windows_; }
    // The shell's own listeners of named events; none in this application.
    EventBus& events() { return events_; }
    const CallRouter& calls() const { return calls_; }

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
    void permissionRequested(std::string_view webViewLabel, PermissionKind kind,
                             std::function<void(PermissionDecision)> answer) override;
    PolicyDecision printRequested(std::string_view webViewLabel) override;
    PolicyDecision documentResponse(std::string_view webViewLabel, std::string_view address,
                                    int status) override;
    void loadFailed(std::string_view webViewLabel, const LoadFailure& failure) override;
    void offlinePageAction(std::string_view webViewLabel, OfflinePageAction action) override;
    void networkChanged(bool available) override;
    void pageProcessEnded(std::string_view webViewLabel, PageEndReason reason) override;
    void pageResponsive(std::string_view webViewLabel, bool responsive) override;
    void unresponsivePromptAnswered(std::string_view webViewLabel,
                                    UnresponsiveChoice choice) override;

  private:
    // What the shell keeps per window beside the registry, on the main thread.
    struct WindowState {
        url::Url page;
        WindowNotifier notifier;
        PageLoadTracker pageLoads;
        // The address of the document the web view shows: the last committed load.
        std::string committedPage;
        std::unique_ptr<PageHealth> health;
    };

    void createWindow(const app::WindowSettings& settings);
    WindowState* stateOf(std::string_view label);
    // Whether a page listens for this window's close request. No page can
    // register a listener under the compiled-in policy, so this is always false.
    bool pageListensForClose(std::string_view windowLabel) const;

    ShellStartup startup_;
    desktop::Backend& backend_;
    NoDeveloperEvents noDeveloperEvents_;
    DeveloperEvents& developerEvents_;
    WindowRegistry windows_;
    std::map<std::string, WindowState, std::less<>> windowStates_;
    EventBus events_;
    ResourceTable applicationResources_;
    State state_ = State::Launching;
    bool networkAvailable_ = true;
    // Last, so that it is destroyed first: its workers' results reach the members above.
    CallRouter calls_;
};

}  // namespace halvardine::desktop
