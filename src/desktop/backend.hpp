#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/built_in_settings.hpp"
#include "app/window_icon.hpp"
#include "desktop/backend_events.hpp"
#include "desktop/menu.hpp"

// The boundary between the portable shell and a windowing backend. The shell
// drives the backend through Backend; the backend reports what happened through
// EventSink, as plain values, always on the main thread.
namespace halvardine::desktop {

// What the backend needs to build one window and the web view that fills it.
struct WindowSetup {
    const app::WindowSettings& settings;
    std::string pageUrl;                   // resolved page address, loaded last
    std::vector<std::string> userScripts;  // document start, main frame only, in order
    std::string pageOrigin;                // origin of pageUrl, for the asset scheme's answers
    app::WindowIcon icon;
    // This launch's key, for the relay of the fallback transport, which adds it to
    // the page's messages in the shell's own script world.
    std::string invokeKey;
};

// Raised by the backend; implemented by the shell.
class EventSink {
  public:
    virtual ~EventSink() = default;

    // The loop runs: build the windows. Called once.
    virtual void ready() = 0;
    // A second launch or the desktop asked the running app to come forward.
    virtual void reopen(bool anyWindowVisible) = 0;
    // Files or URLs were handed to the application.
    virtual void opened(std::vector<std::string> urls) = 0;
    // The loop is ending (last window gone, or Quit). Called once.
    virtual void exiting() = 0;

    // The close button, Close Window or its shortcut. The backend never closes the
    // window itself: the shell decides and calls Backend::destroyWindow.
    virtual void closeRequested(std::string_view windowLabel) = 0;
    // The native window is going away for good.
    virtual void destroyed(std::string_view windowLabel) = 0;
    // Size, position, scale, key status, appearance and file-drag facts.
    virtual void windowFact(std::string_view windowLabel, const WindowFact& fact) = 0;

    // A request on the "ipc" scheme, without its body, which `readBody` reads when the
    // shell asks for it (on the main thread, during this call): a request that is refused
    // before, a wrong key among them, costs no copy of its body. Answer it at most once
    // through `answer`; a request whose answer is dropped unanswered is ended as a failed
    // load, so that the engine lets go of it.
    virtual void schemeRequest(std::string_view webViewLabel, SchemeRequest request,
                               std::function<bridge::RequestBody()> readBody,
                               std::function<void(SchemeResponse)> answer) = 0;
    // A request on the shell's page-asset scheme.
    virtual SchemeResponse assetRequest(std::string_view webViewLabel, std::string_view uri) = 0;
    // A string posted to the "ipc" message handler, with the URL of the top frame that
    // posted it and the invoke key the shell's relay added. `reply` answers the message
    // with a text, at most once; a message left without one settles with nothing.
    virtual void scriptMessage(std::string_view webViewLabel, ScriptMessage message,
                               MessageReply reply) = 0;
    // The page-load hook: a navigation committed ("started") or finished.
    virtual void pageLoad(std::string_view webViewLabel, PageLoadEvent event, std::string url) = 0;
    // A press or release of the mouse's back or forward button over the page.
    virtual void sideButton(std::string_view webViewLabel, const SideButtonEvent& event) = 0;
    // A page asked for a permission: the camera, the microphone, the screen, the names of
    // the capture devices, the pointer or anything else. The engine's request names neither
    // the page nor the frame that asks, and the web view's address already names the next
    // page while a load is under way, so the shell judges the page whose load it last saw
    // committed (pageLoad "started"), and then every document the web view shows
    // (Backend::readDocumentOrigins). It answers through `answer` once, on the main thread,
    // now or later; the backend holds the engine's request until then.
    virtual void permissionRequested(std::string_view webViewLabel, PermissionKind kind,
                                     std::function<void(PermissionDecision)> answer) = 0;

    // The web view's own request to print, from the engine's PDF viewer or a frame: allowed
    // or not. The backend opens no print dialog of its own for a request it cancels.
    virtual PolicyDecision printRequested(std::string_view webViewLabel) = 0;
    // The response to a navigation of the main frame, before it is shown: allowed or not.
    virtual PolicyDecision documentResponse(std::string_view webViewLabel, std::string_view address,
                                            int status) = 0;
    // A load failed before it committed. The backend shows nothing of its own for it.
    virtual void loadFailed(std::string_view webViewLabel, const LoadFailure& failure) = 0;
    // The user pressed a button of the shell's offline page that asks the shell to act.
    // Reported for a real press only, a click, a key or assistive technology's press; the
    // shell acts only while that page is the one its window shows.
    virtual void offlinePageAction(std::string_view webViewLabel, OfflinePageAction action) = 0;
    // The desktop's network came or went; also reported once when the loop starts.
    virtual void networkChanged(bool available) = 0;

    // The page's process ended under the web view, for any reason. Its document and the
    // calls it had made are gone; the web view shows nothing live until it loads again.
    virtual void pageProcessEnded(std::string_view webViewLabel, PageEndReason reason) = 0;
    // The engine found the page's process not answering, or answering again.
    virtual void pageResponsive(std::string_view webViewLabel, bool responsive) = 0;
    // The user's choice in the prompt about a page that does not answer.
    virtual void unresponsivePromptAnswered(std::string_view webViewLabel,
                                            UnresponsiveChoice choice) = 0;
};

// Implemented by a backend; called by the shell on the main thread, except post().
class Backend {
  public:
    virtual ~Backend() = default;

    // The operating-system name the page scripts see.
    virtual std::string_view osName() const = 0;
    // Installs the application menu, runs the loop and returns its exit code.
    virtual int run(EventSink& sink, const Menu& menu) = 0;
    // Posts work to the main thread from any thread and wakes the loop.
    virtual void post(std::function<void()> work) = 0;
    // Tells the loop to stop with this exit code.
    virtual void stop(int exitCode) = 0;

    // Builds, shows and loads one window and tells what it starts with (scale
    // factor and desktop theme); throws std::runtime_error on failure.
    virtual WindowStart createWindow(const WindowSetup& setup) = 0;
    // Closes and destroys a window; destroyed() follows.
    virtual void destroyWindow(std::string_view windowLabel) = 0;
    virtual bool anyWindowVisible() const = 0;
    // Runs script in a web view's main frame, in order, without waiting for a result.
    virtual void evaluateScript(std::string_view webViewLabel, std::string script) = 0;
    // Reads the origin of every document a web view shows at this moment, as the web
    // writes origins ("https://app.example.com"): the top document's first, then those of
    // its frames at every depth. A document whose origin the top document may not read,
    // one of another origin, comes as an empty text. `done` runs once on the main thread,
    // with nothing when the documents cannot be read: the window is gone, the page's
    // process ended, or the page holds more frames than the backend reads.
    virtual void readDocumentOrigins(
        std::string_view webViewLabel,
        std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
    // Runs work on the main thread once the delay has passed.
    virtual void postAfter(std::chrono::milliseconds delay, std::function<void()> work) = 0;
    // Navigates a web view to an address.
    virtual void loadAddress(std::string_view webViewLabel, std::string address) = 0;
    // Shows the shell's own page in a web view in place of the address that could not be
    // shown; loading that address again replaces it.
    virtual void showOfflinePage(std::string_view webViewLabel, std::string html,
                                 std::string address) = 0;
    // Reads the cookies the website data would send with a request to this address, in
    // every window's web view alike. `done` runs once on the main thread, with none when
    // they cannot be read.
    virtual void readStoredCookies(std::string address,
                                   std::function<void(std::vector<StoredCookie>)> done) = 0;
    // Removes every kind of website data (cookies, storage, caches) kept for the sites
    // `belongs` picks, by the names the backend's website data goes by (a site's registrable
    // domain, such as "example.com"), and nothing else. `done` runs once on the main thread
    // when that is over, whether or not anything was removed.
    virtual void clearWebsiteData(std::function<bool(std::string_view site)> belongs,
                                  std::function<void()> done) = 0;
    // Offers "Wait" and "Reload" for a page that does not answer, until the shell takes
    // the offer away or the user chooses (unresponsivePromptAnswered).
    virtual void showUnresponsivePrompt(std::string_view webViewLabel) = 0;
    virtual void hideUnresponsivePrompt(std::string_view webViewLabel) = 0;
    // Ends the page's process through the engine; pageProcessEnded follows.
    virtual void endPageProcess(std::string_view webViewLabel) = 0;
};

}  // namespace halvardine::desktop
