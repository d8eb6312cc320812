#include "platform/gtk/gtk_page_process.hpp"

#include <utility>

#include "desktop/translation.hpp"
#include "platform/gtk/gtk_reserved_shortcuts.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

enum PromptResponse { kWait = 1, kReload = 2 };

desktop::PageEndReason reasonOf(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
            return desktop::PageEndReason::ExceededMemoryLimit;
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
            return desktop::PageEndReason::EndedByShell;
        case WEBKIT_WEB_PROCESS_CRASHED:
            break;
    }
    return desktop::PageEndReason::Crashed;
}

}  // namespace

PageProcess::PageProcess(NativeWindow& window) : window_(window) {
    g_signal_connect(window.webView(), "web-process-terminated", G_CALLBACK(onWebProcessTerminated),
                     this);
    g_signal_connect(window.webView(), "notify::is-web-process-responsive",
                     G_CALLBACK(onResponsiveChanged), this);
}

// Without a handler the window would keep the ended page's last picture, and nothing in
// it would react again.
void PageProcess::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                         PageProcess* self) {
    self->window_.sink().pageProcessEnded(self->window_.label(), reasonOf(reason));
}

void PageProcess::onResponsiveChanged(WebKitWebView* webView, GParamSpec*, PageProcess* self) {
    const bool responsive = webkit_web_view_get_is_web_process_responsive(webView) != FALSE;
    if (!responsive) {
        // A reserved shortcut pressed while the page hung went to the page's process and
        // will not come back from it: the shell carries it out now.
        self->window_.reservedShortcuts().carryOutWaitingKey();
    }
    self->window_.sink().pageResponsive(self->window_.label(), responsive);
}

void PageProcess::onPromptResponse(GtkDialog*, gint response, PageProcess* self) {
    self->hidePrompt();
    self->window_.sink().unresponsivePromptAnswered(
        self->window_.label(), response == kReload ? desktop::UnresponsiveChoice::Reload
                                                   : desktop::UnresponsiveChoice::Wait);
}

// Destroyed with the window too; the prompt is then no longer pointed at.
void PageProcess::onPromptDestroyed(GtkWidget* dialog, PageProcess* self) {
    if (self->prompt_ == dialog) {
        self->prompt_ = nullptr;
    }
}

void PageProcess::showPrompt() {
    if (prompt_ != nullptr) {
        return;
    }
    GtkWidget* dialog = gtk_message_dialog_new(
        GTK_WINDOW(window_.widget()),
        static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", desktop::tr("The page is not responding"));
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(dialog), "%s",
        desktop::tr("Halvardine's page is busy and does not answer. You can wait for it, or "
                    "reload it; reloading loses what was not saved on the page."));
    // Translators: "_" comes before each button's mnemonic letter; the two must differ.
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), desktop::tr("_Wait"), kWait, desktop::tr("_Reload"),
                           kReload, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kWait);
    gtk_window_set_title(GTK_WINDOW(dialog), desktop::tr("Page not responding"));
    // Part of the application, so that Quit and the other shortcuts work while it shows.
    gtk_window_set_application(GTK_WINDOW(dialog), window_.application());
    g_signal_connect(dialog, "response", G_CALLBACK(onPromptResponse), this);
    prompt_ = dialog;
    g_signal_connect(dialog, "destroy", G_CALLBACK(onPromptDestroyed), this);
    gtk_window_present(GTK_WINDOW(dialog));
}

void PageProcess::hidePrompt() {
    if (GtkWidget* dialog = std::exchange(prompt_, nullptr)) {
        g_signal_handlers_disconnect_by_data(dialog, this);
        gtk_widget_destroy(dialog);
    }
}

void PageProcess::detach() {
    hidePrompt();
    g_signal_handlers_disconnect_by_data(window_.webView(), this);
}

}  // namespace halvardine::platform::gtk
