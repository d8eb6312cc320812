/*
 * Runs the application from launch to end as the backend's event sink. run() enters the backend's
 * loop, ready() creates the configured windows, destroyed() takes each one down and stops the loop
 * after the last, and exiting() releases what is left. In between, backend callbacks carry a
 * label, which most handlers use to find that window's state before passing the event to its
 * notifier, load tracker or health object. A label without state is mostly ignored, so an event
 * arriving after its window has gone does no harm there.
 */
#include "desktop/shell.hpp"

#include <stdexcept>

#include "app/fatal.hpp"
#include "bridge/scripts/page_scripts.hpp"
#include "desktop/asset_scheme.hpp"
#include "desktop/backend_decisions.hpp"
#include "desktop/decision.hpp"
#include "desktop/web_view_rules.hpp"

namespace halvardine::desktop {

// Members are initialised in the order the header declares them, not the order written here:
// startup_ must be filled before calls_ reads the key, settings and authority from it, and
// noDeveloperEvents_ must precede the reference that may bind to it. The context pointer must not
// be null, as it is dereferenced at once.
Shell::Shell(ShellStartup startup, desktop::Backend& backend, DeveloperEvents* developerEvents,
             std::unique_ptr<WorkQueue> workers)
    : startup_(std::move(startup)),
      backend_(backend),
      developerEvents_(developerEvents != nullptr ? *developerEvents : noDeveloperEvents_),
      calls_(
          CallRouterSetup{
              .invokeKey = startup_.invokeKey,
              .frontendLocation = startup_.context->settings.frontendLocation,
              .authority = startup_.context->authority,
          },
          backend, std::move(workers)) {
    if (developerEvents_.listening()) {
        // Walks the enum by number, both ends included, so an event name added outside the span
        // from Resize to WebviewCreated would not be forwarded.
        for (auto name = static_cast<int>(EventName::Resize);
             name <= static_cast<int>(EventName::WebviewCreated); ++name) {
            events_.listen(EventListener{
                .event = static_cast<EventName>(name),
                .handler = [this](const NamedEvent& event) { developerEvents_.namedEvent(event); },
            });
        }
    }
}

// The pointer stays valid while other windows come and go, because map entries do not move, but it
// dangles once this window's entry is erased. Don't keep it beyond the current callback.
Shell::WindowState* Shell::stateOf(std::string_view label) {
    const auto found = windowStates_.find(label);
    return found == windowStates_.end() ? nullptr : &found->second;
}

int Shell::run() {
    const desktop::ShellContext& context = *startup_.context;
    // The menu is a local that outlives the loop, since this call returns only when the backend's
    // run does.
    const Menu menu = buildDefaultMenu(context.identity, context.settings.packaging.publisher,
                                       context.settings.packaging.copyright);
    return backend_.run(*this, menu);
}

void Shell::ready() {
    if (state_ != State::Launching) {
        return;
    }
    // Set before any window is created, because destroyed() ignores windows unless the state is
    // Running. It also makes a second ready() return early.
    state_ = State::Running;
    try {
        for (const app::WindowSettings& window : startup_.context->settings.windows) {
            if (window.create) {
                createWindow(window);
            }
        }
    } catch (const std::exception& error) {
        // One window that cannot be built fails the whole start-up, including an address that
        // createWindow rejects by throwing.
        app::fatal(std::string("Failed to setup app: ") + error.what());
    }
}

void Shell::createWindow(const app::WindowSettings& settings) {
    const desktop::ShellContext& context = *startup_.context;
    // Resolved before the backend is touched, so a bad address throws with no window created and
    // nothing registered.
    const auto pageUrl = app::resolvePageAddress(settings.url, context.settings.frontendLocation);
    if (!pageUrl) {
        throw std::runtime_error("invalid window url: " + settings.url);
    }
    const WindowStart start = backend_.createWindow(desktop::WindowSetup{
        .settings = settings,
        .pageUrl = pageUrl->href(),
        .userScripts = bridge::scripts::composeWebViewScripts({
            .osName = backend_.osName(),
            .windowLabel = settings.label,
            .webviewLabel = settings.label,
            .freezePrototypes = context.settings.freezePrototypes,
            .useHttpsScheme = settings.useHttpsScheme,
            .zoomHotkeysEnabled = settings.zoomHotkeysEnabled,
            .pageCallBridge = startup_.bridgeScript,
            .commandGroupScripts = calls_.commandGroupScripts(),
        }),
        .pageOrigin = pageUrl->origin(),
        .icon = context.icon,
        .invokeKey = startup_.invokeKey,
    });
    // The window and its single web view share one label, which is why callbacks naming either can
    // look up the same WindowState.
    windows_.add(WindowEntry{.label = settings.label},
                 {WebViewEntry{.label = settings.label, .windowLabel = settings.label}});
    calls_.openWebView(settings.label, settings.label);
    windowStates_.insert_or_assign(settings.label, WindowState{
                                                       .page = *pageUrl,
                                                       .notifier = WindowNotifier(start),
                                                       .pageLoads = PageLoadTracker(),
                                                       .health = std::make_unique<PageHealth>(
                                                           settings.label, *pageUrl,
                                                           PageHealthServices{
                                                               .backend = backend_,
                                                               .productName = context.identity.name,
                                                               .developerEvents = developerEvents_,
                                                           }),
                                                   });
    // Announced last, so that a listener already finds the window in the registry, the call router
    // and windowStates_.
    events_.emitWindowCreated(settings.label);
    events_.emitWebviewCreated(settings.label);
}

void Shell::reopen(bool) {
    // Nothing is created or shown: the backend brings a visible window forward,
    // as a desktop does when an application is asked to open again.
}

void Shell::opened(std::vector<std::string>) {}

// The first call releases the resources and later ones do nothing. It works from any earlier
// state, even if the loop ends without the last window's destroyed().
void Shell::exiting() {
    if (state_ == State::Ended) {
        return;
    }
    state_ = State::Ended;
    applicationResources_.releaseAll();
    windows_.releaseResources();
}

bool Shell::pageListensForClose(std::string_view) const {
    return false;
}

// Only asks the backend to destroy the window; the bookkeeping is left to destroyed(), so a window
// that goes without a close request is cleaned up the same way.
void Shell::closeRequested(std::string_view windowLabel) {
    if (!windows_.hasWindow(windowLabel)) {
        return;
    }
    PreventDecision decision;
    if (pageListensForClose(windowLabel)) {
        decision.prevent();
    }
    events_.emit(windowLabel, CloseRequested{});
    if (!decision.readOnce()) {
        backend_.destroyWindow(windowLabel);
    }
}

void Shell::destroyed(std::string_view windowLabel) {
    // Once the last window has moved the state to Exiting, further reports are dropped, so the
    // loop is stopped once. A repeated report for a removed window ends here too.
    if (state_ != State::Running || !windows_.hasWindow(windowLabel)) {
        return;
    }
    // Emitted while the window is still registered and its state still exists; the teardown
    // follows.
    events_.emit(windowLabel, Destroyed{});
    calls_.closeWebView(windowLabel);
    if (const auto found = windowStates_.find(windowLabel); found != windowStates_.end()) {
        windowStates_.erase(found);
    }
    // A false result means that the application goes on. With two windows open, closing the first
    // returns here, and closing the second goes on to stop the loop with exit code 0.
    if (!windows_.removeWindow(windowLabel)) {
        return;
    }
    // The last window is gone: the application ends unless an exit hook holds it
    // back, and the program registers none.
    PreventDecision exitDecision;
    if (!exitDecision.readOnce()) {
        state_ = State::Exiting;
        backend_.stop(0);
    }
}

void Shell::windowFact(std::string_view windowLabel, const desktop::WindowFact& fact) {
    if (WindowState* state = stateOf(windowLabel)) {
        // One fact can yield several notifications or none; they go out in the order the notifier
        // gives them.
        for (const WindowNotification& notification : state->notifier.observe(fact)) {
            events_.emit(windowLabel, notification);
        }
    }
}

void Shell::schemeRequest(std::string_view webViewLabel, desktop::SchemeRequest request,
                          std::function<bridge::RequestBody()> readBody,
                          std::function<void(desktop::SchemeResponse)> answer) {
    calls_.schemeRequest(webViewLabel, std::move(request), readBody, std::move(answer));
}

void Shell::scriptMessage(std::string_view webViewLabel, desktop::ScriptMessage message,
                          desktop::MessageReply reply) {
    calls_.scriptMessage(webViewLabel, std::move(message), std::move(reply));
}

desktop::SchemeResponse Shell::assetRequest(std::string_view webViewLabel, std::string_view uri) {
    const WindowState* state = stateOf(webViewLabel);
    // A web view without state is answered as if it showed the configured front-end location.
    const url::Url& page =
        state != nullptr ? state->page : startup_.context->settings.frontendLocation;
    return answerAssetRequest(uri, page);
}

void Shell::pageLoad(std::string_view webViewLabel, desktop::PageLoadEvent event, std::string url) {
    WindowState* state = stateOf(webViewLabel);
    if (state == nullptr) {
        return;
    }
    if (event == desktop::PageLoadEvent::Started) {
        // Stored at the commit and not at the finish, so permission requests and process-end
        // reports refer to the new document while it is still loading.
        state->committedPage = url;
        state->health->committed();
        // Only the first commit yields waiting scripts; later navigations go through an empty
        // list.
        for (std::string& script : state->pageLoads.committed(url)) {
            backend_.evaluateScript(webViewLabel, std::move(script));
        }
    } else {
        state->pageLoads.finished(url);
    }
}

void Shell::sideButton(std::string_view webViewLabel, const desktop::SideButtonEvent& event) {
    backend_.evaluateScript(webViewLabel, bridge::scripts::renderSideButtonScript(event));
}

// Decides in two stages. The committed address is checked first and a refusal is answered at once;
// otherwise the origins of the documents in the web view are read and decide the answer, so a
// local page alone is not enough.
void Shell::permissionRequested(std::string_view webViewLabel, PermissionKind kind,
                                std::function<void(PermissionDecision)> answer) {
    // Before the first commit no page of this web view can ask; an empty address is
    // refused.
    const WindowState* state = stateOf(webViewLabel);
    const std::string_view page = state != nullptr ? state->committedPage : std::string_view();
    // Captures the shell and is copied into the callback below, so the shell must still exist when
    // the origins arrive. The page view is not captured, since a new commit would change the
    // string it points into.
    const auto isLocal = [this](const url::Url& address) { return calls_.isLocalOrigin(address); };
    if (decidePermission(kind, page, isLocal) == PermissionDecision::Deny) {
        answer(PermissionDecision::Deny);
        return;
    }
    backend_.readDocumentOrigins(
        webViewLabel, [isLocal, answer = std::move(answer)](
                          const std::optional<std::vector<std::string>>& origins) {
            // Origins that could not be read count as a refusal.
            answer(origins ? decideAmongDocuments(*origins, isLocal) : PermissionDecision::Deny);
        });
}

PolicyDecision Shell::printRequested(std::string_view webViewLabel) {
    // The decision does not depend on the web view; the label only tells developer events where a
    // print was refused.
    const PolicyDecision decision = decidePrintRequest();
    if (decision == PolicyDecision::Cancel) {
        developerEvents_.printRefused(webViewLabel);
    }
    return decision;
}

PolicyDecision Shell::documentResponse(std::string_view webViewLabel, std::string_view address,
                                       int status) {
    WindowState* state = stateOf(webViewLabel);
    // Without state there is no health object to judge the response, so the load goes ahead.
    return state != nullptr ? state->health->documentResponse(address, status)
                            : PolicyDecision::Allow;
}

void Shell::loadFailed(std::string_view webViewLabel, const LoadFailure& failure) {
    if (WindowState* state = stateOf(webViewLabel)) {
        state->health->loadFailed(failure, networkAvailable_);
    }
}

void Shell::offlinePageAction(std::string_view webViewLabel, OfflinePageAction action) {
    if (WindowState* state = stateOf(webViewLabel)) {
        state->health->offlinePageAction(action);
    }
}

void Shell::networkChanged(bool available) {
    // Only a change from unavailable to available counts. Starting from true, the reports false,
    // false, true notify the windows once, at the last one, and a repeated true does nothing.
    const bool returned = available && !networkAvailable_;
    networkAvailable_ = available;
    if (!returned) {
        return;
    }
    for (auto& [label, state] : windowStates_) {
        state.health->networkReturned();
    }
}

void Shell::pageProcessEnded(std::string_view webViewLabel, PageEndReason reason) {
    if (WindowState* state = stateOf(webViewLabel)) {
        // The committed address goes along because the health object was built with the window's
        // configured page, which may differ from the one shown when the process ended.
        state->health->pageProcessEnded(reason, state->committedPage);
    }
}

void Shell::pageResponsive(std::string_view webViewLabel, bool responsive) {
    if (WindowState* state = stateOf(webViewLabel)) {
        state->health->pageResponsive(responsive);
    }
}

void Shell::unresponsivePromptAnswered(std::string_view webViewLabel, UnresponsiveChoice choice) {
    if (WindowState* state = stateOf(webViewLabel)) {
        state->health->unresponsivePromptAnswered(choice);
    }
}

}  // namespace halvardine::desktop
