#include "platform/gtk/gtk_backend.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <stdexcept>
#include <string>
#include <vector>

#include "desktop/main_thread.hpp"
#include "platform/gtk/gtk_desktop_appearance.hpp"
#include "platform/gtk/gtk_document_origins.hpp"
#include "platform/gtk/gtk_end_signals.hpp"
#include "platform/gtk/gtk_menu_bar.hpp"
#include "platform/gtk/gtk_page_process.hpp"
#include "platform/gtk/gtk_scheme_handlers.hpp"
#include "platform/gtk/gtk_web_context.hpp"
#include "platform/gtk/gtk_website_data.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

// Restores, raises and focuses the window. On X11 the window manager would switch to
// the workspace the window is on, so the window is first brought to the current one;
// a Wayland compositor decides placement itself when the window asks to be activated.
void presentOnCurrentWorkspace(GtkWindow* window) {
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
#ifdef GDK_WINDOWING_X11
    if (native != nullptr && GDK_IS_X11_WINDOW(native)) {
        gdk_x11_window_move_to_current_desktop(native);
    }
#endif
    if (native != nullptr && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED)) {
        gtk_window_deiconify(window);
    }
    gtk_window_present(window);
}

// GTK 3's object for the whole application, which assistive technologies read its name
// from, answers with the program name whatever name it is given, so screen readers would
// announce the identifier. Its class is the only one of its kind, made for this object;
// its answer becomes the application name.
void nameApplicationForAssistiveTechnologies() {
    AtkObject* root = atk_get_root();
    if (root == nullptr) {
        return;
    }
    ATK_OBJECT_GET_CLASS(root)->get_name = [](AtkObject*) -> const gchar* {
        return g_get_application_name();
    };
}

}  // namespace

Backend::Backend(Options options)
    : applicationId_(std::move(options.applicationId)),
      applicationName_(std::move(options.applicationName)),
      captureDevices_(options.captureDevices),
      developerEvents_(options.developerEvents),
      pageMemoryLimitMegabytes_(options.pageMemoryLimitMegabytes) {}

Backend::~Backend() = default;

int Backend::run(desktop::EventSink& sink, const desktop::Menu& menu) {
    // The desktop matches a window to its desktop entry and icon by the window's class
    // on X11 (WM_CLASS, from the program name and class) and by its application id on
    // Wayland (the program name): all three are the application identifier, which the
    // entry names as its StartupWMClass. The program name must be set before the display
    // opens.
    g_set_prgname(applicationId_.c_str());
    // The name people read, wherever GLib and GTK name the application to them, while the
    // identifier above stays what machines match.
    g_set_application_name(applicationName_.c_str());
    if (!gtk_init_check(nullptr, nullptr)) {
        throw std::runtime_error("failed to initialize GTK: cannot open display");
    }
    // GTK's start-up sets the class from the program name with its first letter capitalised;
    // it is set again here, before any window is made.
    gdk_set_program_class(applicationId_.c_str());
    nameApplicationForAssistiveTechnologies();
    sink_ = &sink;
    menu_ = &menu;
    application_ =
        adoptRef(gtk_application_new(applicationId_.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    g_signal_connect_swapped(application_.get(), "startup",
                             G_CALLBACK(+[](Backend* backend) { backend->startup(); }), this);
    g_signal_connect_swapped(application_.get(), "activate",
                             G_CALLBACK(+[](Backend* backend) { backend->onActivate(); }), this);
    // Registering on the session bus is what g_application_run would do first; done here,
    // its failure ends the program with the shell's own fatal line and status rather
    // than GLib's message and status 1.
    g_autoptr(GError) error = nullptr;
    if (!g_application_register(G_APPLICATION(application_.get()), nullptr, &error)) {
        const std::string message = error != nullptr ? error->message : "unknown error";
        throw std::runtime_error("cannot register the application on the session bus: " + message);
    }
    const int status = [&] {
        const EndSignals endSignals(G_APPLICATION(application_.get()));
        return g_application_run(G_APPLICATION(application_.get()), 0, nullptr);
    }();
    // Quit ends the loop with the window still open: from here on its toolkit
    // signals must no longer reach the shell, which is about to go away.
    appearance_.reset();
    g_signal_handlers_disconnect_by_data(g_network_monitor_get_default(), this);
    for (auto& [label, window] : windows_) {
        window->detach();
    }
    sink.exiting();
    sink_ = nullptr;
    if (status != 0) {
        throw std::runtime_error("the application's main loop failed with status " +
                                 std::to_string(status));
    }
    return exitCode_;
}

void Backend::startup() {
    menuBar_ =
        std::make_unique<MenuBar>(application_.get(), *menu_, [this] { return activeWindow(); });
    watchNetwork();
    // The application's own session bus connection, if it has one: without a bus there
    // is no portal to ask.
    appearance_ = std::make_unique<DesktopAppearance>(
        g_application_get_dbus_connection(G_APPLICATION(application_.get())),
        [this](desktop::Theme theme) { desktopThemeRead(theme); });
}

// The desktop's word on the network decides between "no connection" and "the server
// cannot be reached", and its return sends an offline window back to the app at once.
void Backend::watchNetwork() {
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    sink_->networkChanged(g_network_monitor_get_network_available(monitor) != FALSE);
    g_signal_connect_swapped(monitor, "network-changed",
                             G_CALLBACK(+[](Backend* backend, gboolean available) {
                                 backend->sink_->networkChanged(available != FALSE);
                             }),
                             this);
}

void Backend::desktopThemeRead(desktop::Theme theme) {
    // By label, in case a report ends up closing a window.
    std::vector<std::string> labels;
    for (const auto& [label, window] : windows_) {
        labels.push_back(label);
    }
    for (const std::string& label : labels) {
        if (findWindow(label) != nullptr) {
            sink_->windowFact(label, desktop::DesktopThemeRead{.theme = theme});
        }
    }
}

void Backend::onActivate() {
    // The first activation is the launch; every later one comes from a second
    // launch that GApplication forwarded here, the nearest thing Linux has to
    // asking a running application to reopen.
    if (!activated_) {
        activated_ = true;
        sink_->ready();
        return;
    }
    sink_->reopen(anyWindowVisible());
    // A GNOME user who launches the app again expects its window in front of them:
    // restored when minimised and on the workspace they are looking at, not a second
    // launch that seems to do nothing.
    if (NativeWindow* window = activeWindow()) {
        presentOnCurrentWorkspace(GTK_WINDOW(window->widget()));
    }
}

WebKitWebContext* Backend::webContext() {
    if (webContext_ == nullptr) {
        schemes_ = std::make_unique<SchemeHandlers>(*sink_, *this);
        webContext_ = createWebContext(*schemes_, applicationId_, pageMemoryLimitMegabytes_);
    }
    return webContext_.get();
}

void Backend::post(std::function<void()> work) {
    auto* boxed = new std::function<void()>(std::move(work));
    const GSourceFunc run = +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
    };
    const GDestroyNotify release =
        +[](gpointer data) { delete static_cast<std::function<void()>*>(data); };
    if (desktop::isMainThread()) {
        g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run, boxed, release);
        return;
    }
    // From another thread the work is always queued for the main loop. Invoking would run
    // it at once on the calling thread whenever that thread can acquire the main context,
    // as it can once the loop has ended: the work, and the release of what it holds (the
    // engine's requests among them), would then happen off the main thread. It waits for
    // the window's layout and drawing (GDK_PRIORITY_REDRAW): the results the workers hand
    // over can come in a steady stream while a page keeps many calls in flight, and at a
    // higher priority they would hold back a resize until the stream ends.
    g_idle_add_full(GDK_PRIORITY_REDRAW + 1, run, boxed, release);
}

void Backend::postAfter(std::chrono::milliseconds delay, std::function<void()> work) {
    auto* boxed = new std::function<void()>(std::move(work));
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
        +[](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        boxed, +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void Backend::stop(int exitCode) {
    exitCode_ = exitCode;
    if (application_ != nullptr) {
        g_application_quit(G_APPLICATION(application_.get()));
    }
}

desktop::WindowStart Backend::createWindow(const desktop::WindowSetup& setup) {
    auto window = std::make_unique<NativeWindow>(*this, setup, menuBar_->model());
    const desktop::WindowStart start{
        .scaleFactor = static_cast<double>(gtk_widget_get_scale_factor(window->widget())),
        // Windows are made once the application started, so the appearance is there.
        .theme = appearance_->theme(),
    };
    std::string label = setup.settings.label;
    windows_.insert_or_assign(std::move(label), std::move(window));
    return start;
}

void Backend::destroyWindow(std::string_view windowLabel) {
    if (NativeWindow* window = findWindow(windowLabel)) {
        gtk_widget_destroy(window->widget());
    }
}

bool Backend::anyWindowVisible() const {
    for (const auto& [label, window] : windows_) {
        GdkWindow* native = gtk_widget_get_window(window->widget());
        if (gtk_widget_get_visible(window->widget()) && native != nullptr &&
            !(gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED)) {
            return true;
        }
    }
    return false;
}

void Backend::evaluateScript(std::string_view webViewLabel, std::string script) {
    if (NativeWindow* window = findWindow(webViewLabel)) {
        window->evaluateScript(script);
    }
}

void Backend::readDocumentOrigins(
    std::string_view webViewLabel,
    std::function<void(std::optional<std::vector<std::string>>)> done) {
    NativeWindow* window = findWindow(webViewLabel);
    if (window == nullptr) {
        done(std::nullopt);
        return;
    }
    gtk::readDocumentOrigins(window->webView(), std::move(done));
}

void Backend::loadAddress(std::string_view webViewLabel, std::string address) {
    if (NativeWindow* window = findWindow(webViewLabel)) {
        webkit_web_view_load_uri(window->webView(), address.c_str());
    }
}

void Backend::showOfflinePage(std::string_view webViewLabel, std::string html,
                              std::string address) {
    if (NativeWindow* window = findWindow(webViewLabel)) {
        // Shown in place of the address, so that loading it again replaces this page
        // rather than adding to the history; with no base, it reaches nothing else.
        webkit_web_view_load_alternate_html(window->webView(), html.c_str(), address.c_str(),
                                            nullptr);
    }
}

void Backend::readStoredCookies(std::string address,
                                std::function<void(std::vector<desktop::StoredCookie>)> done) {
    gtk::readStoredCookies(webContext(), address, std::move(done));
}

void Backend::clearWebsiteData(std::function<bool(std::string_view site)> belongs,
                               std::function<void()> done) {
    gtk::clearWebsiteData(webContext(), std::move(belongs), std::move(done));
}

void Backend::showUnresponsivePrompt(std::string_view webViewLabel) {
    if (NativeWindow* window = findWindow(webViewLabel)) {
        window->pageProcess().showPrompt();
    }
}

void Backend::hideUnresponsivePrompt(std::string_view webViewLabel) {
    if (NativeWindow* window = findWindow(webViewLabel)) {
        window->pageProcess().hidePrompt();
    }
}

void Backend::endPageProcess(std::string_view webViewLabel) {
    if (NativeWindow* window = findWindow(webViewLabel)) {
        webkit_web_view_terminate_web_process(window->webView());
    }
}

NativeWindow* Backend::activeWindow() {
    GtkWindow* active = gtk_application_get_active_window(application_.get());
    for (auto& [label, window] : windows_) {
        if (GTK_WINDOW(window->widget()) == active) {
            return window.get();
        }
    }
    return windows_.empty() ? nullptr : windows_.begin()->second.get();
}

NativeWindow* Backend::findWindow(std::string_view label) {
    const auto found = windows_.find(label);
    return found == windows_.end() ? nullptr : found->second.get();
}

void Backend::forgetWindow(std::string_view label) {
    if (const auto found = windows_.find(label); found != windows_.end()) {
        windows_.erase(found);
    }
}

}  // namespace halvardine::platform::gtk
