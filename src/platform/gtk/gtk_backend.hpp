#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/backend.hpp"
#include "desktop/context_menu.hpp"
#include "desktop/developer_events.hpp"
#include "platform/gtk/gtk_ref.hpp"

namespace halvardine::platform::gtk {

class DesktopAppearance;
class MenuBar;
class NativeWindow;
class SchemeHandlers;

// The GTK 3 + WebKitGTK backend: one GtkApplication, a GtkWindow per window with
// the menu bar packed above a WebKitWebView. It translates toolkit signals into
// desktop::EventSink calls and carries out the shell's decisions; it decides nothing.
class Backend final : public desktop::Backend {
  public:
    // Test builds only: the web views get the engine's fake camera and microphone, so
    // that capture requests reach the shell on machines without devices.
    enum class CaptureDevices { Real, Mock };

    // The identifier names the program, its windows' class and its application id; the
    // name is what people read. pageMemoryLimitMegabytes is a test build's own limit for
    // the page's process; 0 sizes it from the machine. developerEvents, in developer builds
    // only, hears what the shell made of every context menu of a page (the end-to-end tests
    // read the menus through it); it outlives the backend.
    struct Options {
        std::string applicationId;
        std::string applicationName;
        CaptureDevices captureDevices = CaptureDevices::Real;
        unsigned pageMemoryLimitMegabytes = 0;
        desktop::DeveloperEvents* developerEvents = nullptr;
    };
    explicit Backend(Options options);
    ~Backend() override;

    std::string_view osName() const override { return "linux"; }
    int run(desktop::EventSink& sink, const desktop::Menu& menu) override;
    void post(std::function<void()> work) override;
    void stop(int exitCode) override;
    desktop::WindowStart createWindow(const desktop::WindowSetup& setup) override;
    void destroyWindow(std::string_view windowLabel) override;
    bool anyWindowVisible() const override;
    void evaluateScript(std::string_view webViewLabel, std::string script) override;
    void readDocumentOrigins(
        std::string_view webViewLabel,
        std::function<void(std::optional<std::vector<std::string>>)> done) override;
    void postAfter(std::chrono::milliseconds delay, std::function<void()> work) override;
    void loadAddress(std::string_view webViewLabel, std::string address) override;
    void showOfflinePage(std::string_view webViewLabel, std::string html,
                         std::string address) override;
    void readStoredCookies(std::string address,
                           std::function<void(std::vector<desktop::StoredCookie>)> done) override;
    void clearWebsiteData(std::function<bool(std::string_view site)> belongs,
                          std::function<void()> done) override;
    void showUnresponsivePrompt(std::string_view webViewLabel) override;
    void hideUnresponsivePrompt(std::string_view webViewLabel) override;
    void endPageProcess(std::string_view webViewLabel) override;

  private:
    // A window reaches what every window shares through its backend: the sink, the
    // application, the web context, the capture devices and the developer events,
    // and tells it when it is gone.
    friend class NativeWindow;

    void startup();
    void onActivate();
    void watchNetwork();
    void desktopThemeRead(desktop::Theme theme);
    // Shared by every web view; made with the first one.
    WebKitWebContext* webContext();
    bool mockCaptureDevices() const { return captureDevices_ == CaptureDevices::Mock; }
    NativeWindow* activeWindow();
    NativeWindow* findWindow(std::string_view label);
    void forgetWindow(std::string_view label);

    std::string applicationId_;
    std::string applicationName_;
    CaptureDevices captureDevices_;
    desktop::DeveloperEvents* developerEvents_;
    unsigned pageMemoryLimitMegabytes_;
    desktop::EventSink* sink_ = nullptr;
    const desktop::Menu* menu_ = nullptr;
    std::map<std::string, std::unique_ptr<NativeWindow>, std::less<>> windows_;
    // Released in the reverse of this order: the appearance first, whose watchers reach
    // into the backend, then the web context, the scheme handlers it calls, the menu bar
    // and the application.
    GObjectPtr<GtkApplication> application_;
    std::unique_ptr<MenuBar> menuBar_;
    std::unique_ptr<SchemeHandlers> schemes_;
    GObjectPtr<WebKitWebContext> webContext_;
    // From startup until the loop ends; every window's theme follows it.
    std::unique_ptr<DesktopAppearance> appearance_;
    bool activated_ = false;
    int exitCode_ = 0;
    // Where the upload fields' dialogs open, from the last upload on (gtk_file_chooser.cpp).
    std::string lastUploadFolder_;
};

}  // namespace halvardine::platform::gtk
