/*
 * Connects the backend's callbacks to per-window state, the command gate and the event listeners.
 * ready() creates the configured windows, and later callbacks find their window by label. Page
 * calls arrive as scheme requests or script messages and meet in callGate(); a large scheme body
 * is parsed on the worker pool first and then returns to the main thread. For failed loads and for
 * page processes that end or hang, the window's recovery objects decide and this code carries the
 * decision out through the backend. Delayed work is not cancelled: it compares a counter when it
 * fires and does nothing if that has moved on.
 */
#include "desktop/shell.hpp"

#include <stdexcept>

#include "app/fatal.hpp"
#include "bridge/message_protocol.hpp"
#include "bridge/scheme_protocol.hpp"
#include "bridge/scripts/page_scripts.hpp"
#include "desktop/asset_scheme.hpp"
#include "desktop/decision.hpp"
#include "desktop/web_view_rules.hpp"

namespace halvardine::desktop {
namespace {

// The channel-data group: the one command a page can reach under the compiled-in
// policy, by which it collects large channel messages.
class ChannelDataGroup final : public policy::CommandGroup {
  public:
    explicit ChannelDataGroup(bridge::ChannelDataCache& cache) : cache_(cache) {}
    std::string_view name() const override { return bridge::kChannelGroupName; }
    // False leaves the responder unused, for any command key but the one served here; true means
    // one answer was given.
    bool handle(bridge::CallRecord& call, const policy::Resolution&,
                bridge::Responder& responder) override {
        if (call.commandKey != bridge::kFetchChannelDataCommandName) {
            return false;
        }
        responder.respond(bridge::fetchChannelData(call.headers, cache_));
        return true;
    }

  private:
    // Held by reference: the cache is the shell's channelData_ and has to outlive this group.
    bridge::ChannelDataCache& cache_;
};

}  // namespace
}  // namespace halvardine::desktop

namespace halvardine::desktop {

// Members are initialised in declaration order, so startup_ has to be declared before gate_: the
// gate's initialiser reads the member, as the parameter has been moved from by then.
Shell::Shell(ShellStartup startup, desktop::Backend& backend)
    : startup_(std::move(startup)),
      backend_(backend),
      gate_(policy::GateDependencies{
          .invokeKey = startup_.invokeKey,
          .frontendLocation = startup_.context->settings.frontendLocation,
          .authority = startup_.context->authority,
          .schemes = customSchemes_,
          .groups = commandGroups_,
      }) {
    commandGroupScripts_ =
        bridge::scripts::renderCommandGroupScripts({.osName = backend_.osName()});
    commandGroups_.add(std::make_unique<ChannelDataGroup>(channelData_));
}

// A window and its web view share one label, so either callback finds its state here. The pointer
// is good only while the entry exists, which is why delayed work captures the label and looks it
// up again instead of keeping the pointer.
Shell::WindowState* Shell::stateOf(std::string_view label) {
    const auto found = windowStates_.find(label);
    return found == windowStates_.end() ? nullptr : &found->second;
}

bool Shell::isLocalOrigin(const url::Url& page) const {
    return std::holds_alternative<policy::LocalOrigin>(
        policy::classifyOrigin(page, startup_.context->settings.frontendLocation, customSchemes_));
}

int Shell::run() {
    const desktop::ShellContext& context = *startup_.context;
    const Menu menu = buildDefaultMenu(context.identity, context.settings.packaging.publisher,
                                       context.settings.packaging.copyright);
    return backend_.run(*this, menu);
}

// Acts on the first call only. A window that cannot be created stops the loop, and the error goes
// to app::fatal() with the ones after it not attempted.
void Shell::ready() {
    if (state_ != State::Launching) {
        return;
    }
    // Set before any window exists, because destroyed() ignores windows in every state but Running
    // and would otherwise leave the bookkeeping of one that closes early untouched.
    state_ = State::Running;
    try {
        for (const app::WindowSettings& window : startup_.context->settings.windows) {
            if (window.create) {
                createWindow(window);
            }
        }
    } catch (const std::exception& error) {
        app::fatal(std::string("Failed to setup app: ") + error.what());
    }
}

// The backend makes the window first and the shell records it afterwards, so a failure there
// leaves no half-recorded window. A callback that arrives for this label before the state is
// inserted finds none; the notifier begins from the WindowStart the backend returned.
void Shell::createWindow(const app::WindowSettings& settings) {
    const desktop::ShellContext& context = *startup_.context;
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
            .commandGroupScripts = commandGroupScripts_,
        }),
        .pageOrigin = pageUrl->origin(),
        .icon = context.icon,
        .invokeKey = startup_.invokeKey,
    });
    windows_.add(WindowEntry{.label = settings.label},
                 {WebViewEntry{.label = settings.label, .windowLabel = settings.label}});
    // Allocated on its own so that its address stays the same when the WindowState holding it is
    // moved into the map.
    auto reference = std::make_unique<policy::WindowReference>();
    reference->windowLabel = settings.label;
    windowStates_.insert_or_assign(settings.label,
                                   WindowState{
                                       .page = *pageUrl,
                                       .notifier = WindowNotifier(start),
                                       .pageLoads = PageLoadTracker(),
                                       .reference = std::move(reference),
                                       .recovery = FrontendRecovery(*pageUrl),
                                       .processRecovery = PageProcessRecovery(*pageUrl),
                                   });
    // Sent last, when both windows_ and windowStates_ know the label, so a listener can already
    // use the window.
    events_.emitWindowCreated(settings.label);
    events_.emitWebviewCreated(settings.label);
}

void Shell::reopen(bool) {
    // Nothing is created or shown: the backend brings a visible window forward,
    // as a desktop does when an application is asked to open again.
}

void Shell::opened(std::vector<std::string>) {}

// Resources are released once, however often this is called. With the state at Ended, destroyed()
// also ignores windows that go away later.
void Shell::exiting() {
    if (state_ == State::Ended) {
        return;
    }
    state_ = State::Ended;
    applicationResources_.releaseAll();
    windows_.releaseResources();
}

// With false for every window, a close request for a known window always goes on to
// destroyWindow().
bool Shell::pageListensForClose(std::string_view) const {
    return false;
}

void Shell::closeRequested(std::string_view windowLabel) {
    if (!windows_.hasWindow(windowLabel)) {
        return;
    }
    PreventDecision decision;
    if (pageListensForClose(windowLabel)) {
        decision.prevent();
    }
    // Listeners hear of the request while the window is still recorded. Nothing is removed here;
    // the bookkeeping is left to destroyed().
    events_.emit(windowLabel, CloseRequested{});
    if (!decision.readOnce()) {
        backend_.destroyWindow(windowLabel);
    }
}

// The order matters: listeners are told while windows_ still has the label, then the per-window
// state goes, then the window entry. A second report for the same label fails the hasWindow()
// check and does nothing.
void Shell::destroyed(std::string_view windowLabel) {
    if (state_ != State::Running || !windows_.hasWindow(windowLabel)) {
        return;
    }
    events_.emit(windowLabel, Destroyed{});
    // Once the entry is erased, retry and prompt timers still pending for this label find no state
    // when they fire.
    if (const auto found = windowStates_.find(windowLabel); found != windowStates_.end()) {
        windowStates_.erase(found);
    }
    if (!windows_.removeWindow(windowLabel)) {
        return;
    }
    // The last window is gone: the application ends unless an exit hook holds it
    // back, and the program registers none.
    PreventDecision exitDecision;
    if (!exitDecision.readOnce()) {
        // Set before stop(), so that windows reported as destroyed while the backend shuts down
        // return at the first check and cannot stop it twice.
        state_ = State::Exiting;
        backend_.stop(0);
    }
}

void Shell::windowFact(std::string_view windowLabel, const desktop::WindowFact& fact) {
    if (WindowState* state = stateOf(windowLabel)) {
        // One fact may yield several notifications or none; they are emitted in the order the
        // notifier gives them.
        for (const WindowNotification& notification : state->notifier.observe(fact)) {
            events_.emit(windowLabel, notification);
        }
    }
}

// Looks the window up afresh, since it may have closed while a body was being parsed on the worker
// pool. In that case the call is dropped and the responder is never invoked.
void Shell::callGate(std::string_view webViewLabel, bridge::CallRecord call,
                     bridge::Responder responder) {
    if (WindowState* state = stateOf(webViewLabel)) {
        gate_.receive(
            std::move(call),
            policy::CallingWebView{.label = std::string(webViewLabel), .window = *state->reference},
            std::move(responder));
    }
}

void Shell::schemeRequest(std::string_view webViewLabel, desktop::SchemeRequest request,
                          std::function<bridge::RequestBody()> readBody,
                          std::function<void(desktop::SchemeResponse)> answer) {
    WindowState* state = stateOf(webViewLabel);
    // A request of a web view that is gone is answered before any address is read.
    url::LastParsedUrl noWebView;
    auto headers = bridge::readSchemeHeaders(
        std::move(request),
        state != nullptr ? bridge::WebViewState::Alive : bridge::WebViewState::Gone,
        state != nullptr ? state->schemeOrigins : noWebView);
    // The headers alone can settle a request; then it is answered here and readBody is not called.
    if (auto* response = std::get_if<bridge::SchemeResponse>(&headers)) {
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
    // A small body is parsed right here on the main thread, so its call reaches the gate before
    // this method returns.
    if (!bridge::parsesLargeBody(pending)) {
        finishSchemeCall(webViewLabel, bridge::readSchemeBody(std::move(pending)),
                         std::move(answer));
        return;
    }
    // Parsing a large JSON body takes long enough to freeze the window: it is parsed on
    // the worker pool, and the record comes back to the main thread for the gate. The
    // bodies waiting there are bounded, since a page can send them faster than they are
    // parsed.
    const std::size_t bytes = pending.body.size();
    // The size is taken before pending is moved into the task, and the same number is released
    // later, so the counts balance. Two web views holding 64 MiB each use up the 128 MiB total,
    // and a third one's first large body is refused.
    if (!queuedBodies_.reserve(webViewLabel, bytes)) {
        answer(bridge::errorResponse(
            "too many large calls are waiting to be read; send this one again once some "
            "are answered"));
        return;
    }
    workers_.post([this, label = std::string(webViewLabel), bytes, pending = std::move(pending),
                   answer = std::move(answer)]() mutable {
        // Shared ownership means that copying the posted task copies a pointer and not the parsed
        // body.
        auto outcome =
            std::make_shared<bridge::SchemeOutcome>(bridge::readSchemeBody(std::move(pending)));
        // The answer holds the engine's request, which may only be released on the main
        // thread: it moves there whole, and no copy of it is left to die on this one.
        backend_.post([this, label = std::move(label), bytes, outcome, answer = std::move(answer)] {
            // The bytes are given back before the call goes to the gate, and also when the window
            // has closed meanwhile; otherwise they would count against the total for good.
            queuedBodies_.release(label, bytes);
            finishSchemeCall(label, std::move(*outcome), answer);
        });
    });
}

// Both the direct and the worker path end here, on the main thread. A body that could not become a
// call already carries its response; a call record goes to the gate, and its result is turned into
// a scheme response when the responder is invoked.
void Shell::finishSchemeCall(std::string_view webViewLabel, bridge::SchemeOutcome outcome,
                             std::function<void(desktop::SchemeResponse)> answer) {
    if (auto* response = std::get_if<bridge::SchemeResponse>(&outcome)) {
        answer(std::move(*response));
        return;
    }
    callGate(webViewLabel, std::get<bridge::CallRecord>(std::move(outcome)),
             bridge::Responder([answer = std::move(answer)](const bridge::Answer& result) {
                 answer(bridge::schemeResponse(result));
             }));
}

desktop::SchemeResponse Shell::assetRequest(std::string_view webViewLabel, std::string_view uri) {
    const WindowState* state = stateOf(webViewLabel);
    // This is the address the window was created with, not the page last committed. Without a
    // state the frontend's location takes its place, so the request still gets an answer.
    const url::Url& page =
        state != nullptr ? state->page : startup_.context->settings.frontendLocation;
    return answerAssetRequest(uri, page);
}

void Shell::scriptMessage(std::string_view webViewLabel, desktop::ScriptMessage message,
                          desktop::MessageReply reply) {
    WindowState* state = stateOf(webViewLabel);
    if (state == nullptr) {
        return;  // the web view is gone, and a call of it could not reach the gate anyway
    }
    auto outcome = bridge::readScriptMessage(message, state->messageFrames);
    // A message can result in a script to run in the page, which needs no gate and gets no reply
    // through this path.
    if (auto* script = std::get_if<bridge::EvaluateScript>(&outcome)) {
        backend_.evaluateScript(webViewLabel, std::move(script->script));
        return;
    }
    auto* call = std::get_if<bridge::CallRecord>(&outcome);
    if (call == nullptr) {
        return;  // a message from a document without an absolute address: nothing runs
    }
    // The callback numbers are copied out first because the record is moved into the gate, while
    // the responder needs them later to build the reply text.
    const std::uint32_t success = call->successCallback;
    const std::uint32_t error = call->errorCallback;
    // The responder captures the backend and not the shell, so an answer that comes late touches
    // no member of the shell; the backend itself must still exist then.
    desktop::Backend& backend = backend_;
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

void Shell::pageLoad(std::string_view webViewLabel, desktop::PageLoadEvent event, std::string url) {
    WindowState* state = stateOf(webViewLabel);
    if (state == nullptr) {
        return;
    }
    if (event == desktop::PageLoadEvent::Started) {
        // Kept for later decisions: mediaCaptureAllowed() judges this address, and
        // pageProcessEnded() passes it on when choosing what to load.
        state->committedPage = url;
        // Read before committed(), which may end the offline state; comparing the two shows
        // whether this very commit brought the frontend back.
        const bool wasOffline = state->recovery.offline();
        state->recovery.committed();
        if (wasOffline && !state->recovery.offline()) {
            // Makes a waiting retry timer stale. One that was armed with 4 finds 5 when it fires
            // and leaves the recovered page alone.
            ++state->retryGeneration;
            if (offlineObserver_) {
                offlineObserver_(webViewLabel, std::nullopt);
            }
        }
        // By now the new document is committed, so the scripts that waited for a first page run in
        // it, in the order they were asked for.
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

bool Shell::mediaCaptureAllowed(std::string_view webViewLabel) {
    // Before the first commit no page of this web view can ask; an empty address is
    // refused.
    const WindowState* state = stateOf(webViewLabel);
    const std::string_view page = state != nullptr ? state->committedPage : std::string_view();
    // The decision follows the committed address, so a web view that has moved on to another site
    // is judged by where it is now and not by the page it started with.
    return decidePermission(PermissionKind::MediaCapture, page, [this](const url::Url& address) {
               return isLocalOrigin(address);
           }) == PermissionDecision::Grant;
}

}  // namespace halvardine::desktop

namespace halvardine::desktop {

// The answer comes from the window's recovery state; without one, nothing is held back and the
// response is allowed.
PolicyDecision Shell::documentResponse(std::string_view webViewLabel, std::string_view address,
                                       int status) {
    WindowState* state = stateOf(webViewLabel);
    return state != nullptr ? state->recovery.documentResponse(address, status)
                            : PolicyDecision::Allow;
}

void Shell::loadFailed(std::string_view webViewLabel, const LoadFailure& failure) {
    WindowState* state = stateOf(webViewLabel);
    if (state == nullptr) {
        return;
    }
    const LoadFailureAction action = state->recovery.loadFailed(failure, networkAvailable_);
    if (const auto* offline = std::get_if<ShowOfflinePage>(&action)) {
        // Noted before the page is shown, so that the recovery state already expects the offline
        // page when its load is reported.
        state->recovery.offlinePageRequested();
        backend_.showOfflinePage(webViewLabel,
                                 renderOfflinePage(offline->page, startup_.context->identity.name),
                                 state->recovery.frontend().href());
        if (offlineObserver_) {
            offlineObserver_(webViewLabel, offline->page.reason);
        }
    }
    // Checked apart from the branch above: a retry that fails while the offline page is already up
    // may ask for no new page, yet the next retry still has to be armed.
    if (state->recovery.offline()) {
        scheduleRetry(webViewLabel);
    }
}

void Shell::networkChanged(bool available) {
    // Only the change from unavailable to available counts. A repeated report of an available
    // network must not start another load on top of the one under way.
    const bool returned = available && !networkAvailable_;
    networkAvailable_ = available;
    if (!returned) {
        return;
    }
    for (auto& [label, state] : windowStates_) {
        if (state.recovery.offline()) {
            state.recovery.networkReturned();
            retryNow(label);
        }
    }
}

// The caller must have made sure that the window has a state. Raising the generation leaves only
// the newest timer valid: if this one takes 1 and the network's return triggers retryNow(), the
// generation becomes 2 and the timer does nothing when it fires.
void Shell::scheduleRetry(std::string_view windowLabel) {
    WindowState* state = stateOf(windowLabel);
    const unsigned generation = ++state->retryGeneration;
    backend_.postAfter(state->recovery.nextRetryDelay(),
                       [this, label = std::string(windowLabel), generation] {
                           const WindowState* now = stateOf(label);
                           if (now != nullptr && now->retryGeneration == generation) {
                               retryNow(label);
                           }
                       });
}

void Shell::retryNow(std::string_view windowLabel) {
    WindowState* state = stateOf(windowLabel);
    if (state != nullptr && state->recovery.offline()) {
        // Raised so that a timer still pending does not load the address a second time. The window
        // stays offline until a commit says otherwise; if this load fails too, loadFailed() arms
        // the next timer.
        ++state->retryGeneration;
        backend_.loadAddress(windowLabel, state->recovery.frontend().href());
    }
}

}  // namespace halvardine::desktop

namespace halvardine::desktop {

void Shell::pageProcessEnded(std::string_view webViewLabel, PageEndReason reason) {
    WindowState* state = stateOf(webViewLabel);
    if (state == nullptr) {
        return;
    }
    // Has to come before reset(), which clears the prompting flag and would leave the prompt on
    // screen for a process that no longer exists.
    if (state->responsiveness.prompting()) {
        backend_.hideUnresponsivePrompt(webViewLabel);
        notePageProcess(webViewLabel, "prompt-hidden");
    }
    // Also begins a new stretch, so a patience timer armed for the ended process cannot raise a
    // prompt over the next page.
    state->responsiveness.reset();
    // Nothing is kept for the calls of the ended document: as on a navigation, answers
    // that still come find no callback of theirs in the next document.
    const PageEndAction action = state->processRecovery.processEnded(reason, state->committedPage);
    if (const auto* reload = std::get_if<ReloadPage>(&action)) {
        backend_.loadAddress(webViewLabel, reload->address);
        notePageProcess(webViewLabel, "reloaded");
        return;
    }
    // The reference points into action, which lives until the method returns. The stopped page is
    // shown through the same backend call as the offline page, with its own reload address.
    const StoppedPage& page = std::get<ShowStoppedPage>(action).page;
    backend_.showOfflinePage(webViewLabel, renderStoppedPage(page, startup_.context->identity.name),
                             page.reloadAddress);
    notePageProcess(webViewLabel, "stopped-page", reasonName(page.reason));
}

void Shell::pageResponsive(std::string_view webViewLabel, bool responsive) {
    WindowState* state = stateOf(webViewLabel);
    if (state == nullptr) {
        return;
    }
    if (!responsive) {
        // Repeated reports share one stretch but each arms a timer. Reports at 0 and 3 seconds
        // both carry stretch 1: the timer at 5 seconds shows the prompt, and the one at 8 is
        // turned down because it is already showing.
        schedulePrompt(webViewLabel, state->responsiveness.unresponsive());
    } else if (state->responsiveness.responsive()) {
        backend_.hideUnresponsivePrompt(webViewLabel);
        notePageProcess(webViewLabel, "prompt-hidden");
    }
}

void Shell::unresponsivePromptAnswered(std::string_view webViewLabel, UnresponsiveChoice choice) {
    WindowState* state = stateOf(webViewLabel);
    // An answer that arrives after the page recovered or its process ended finds no prompt showing
    // and is ignored, so it cannot end a healthy page.
    if (state == nullptr || !state->responsiveness.prompting()) {
        return;
    }
    notePageProcess(webViewLabel, "prompt-hidden");
    if (choice == UnresponsiveChoice::Wait) {
        // Waiting keeps the page marked as unresponsive and starts a new stretch. If the user
        // chooses it at 12 seconds, the prompt can return at 17, unless the page answers first.
        schedulePrompt(webViewLabel, state->responsiveness.waitChosen());
        return;
    }
    // Both steps come before the process is ended: pageProcessEnded() then finds no prompt to hide
    // a second time, and the recovery state knows that the end was asked for.
    state->responsiveness.reset();
    state->processRecovery.endRequested();
    backend_.endPageProcess(webViewLabel);
}

// The stretch number stands in for cancelling the timer. If a page stops at 0 seconds (stretch 1),
// answers at 3 (stretch 2) and stops again at 4 (stretch 3), the first timer fires at 5, does not
// match and shows nothing; the prompt comes at 9.
void Shell::schedulePrompt(std::string_view windowLabel, unsigned stretch) {
    backend_.postAfter(PageResponsiveness::kPatience,
                       [this, label = std::string(windowLabel), stretch] {
                           WindowState* state = stateOf(label);
                           if (state != nullptr && state->responsiveness.patienceRanOut(stretch)) {
                               backend_.showUnresponsivePrompt(label);
                               notePageProcess(label, "prompt-shown");
                           }
                       });
}

// The observer is optional. The views it gets may point into a timer's own string, so an observer
// that keeps them has to copy the text.
void Shell::notePageProcess(std::string_view windowLabel, std::string_view what,
                            std::string_view reason) {
    if (pageProcessObserver_) {
        pageProcessObserver_(windowLabel, what, reason);
    }
}

}  // namespace halvardine::desktop
