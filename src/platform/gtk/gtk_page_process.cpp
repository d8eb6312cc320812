#include "platform/gtk/gtk_page_process.hpp"

#include <utility>

#include "desktop/translation.hpp"
#include "platform/gtk/gtk_backend.hpp"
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

// Without a handler the window would keep the ended page's last picture, and nothing in
// it would react again.
void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                            NativeWindow* window) {
    window->backend.sink().pageProcessEnded(window->label, reasonOf(reason));
}

void onResponsiveChanged(WebKitWebView* webView, GParamSpec*, NativeWindow* window) {
    const bool responsive = webkit_web_view_get_is_web_process_responsive(webView) != FALSE;
    if (!responsive) {
        // A reserved shortcut pressed while the page hung went to the page's process and
        // will not come back from it: the shell carries it out now.
        carryOutWaitingReservedKey(*window);
    }
    window->backend.sink().pageResponsive(window->label, responsive);
}

void onPromptResponse(GtkDialog*, gint response, NativeWindow* window) {
    hidePrompt(*window);
    window->backend.sink().unresponsivePromptAnswered(
        window->label, response == kReload ? desktop::UnresponsiveChoice::Reload
                                           : desktop::UnresponsiveChoice::Wait);
}

}  // namespace

void connectPageProcess(NativeWindow& window) {
    g_signal_connect(window.webView, "web-process-terminated", G_CALLBACK(onWebProcessTerminated),
                     &window);
    g_signal_connect(window.webView, "notify::is-web-process-responsive",
                     G_CALLBACK(onResponsiveChanged), &window);
}

void showPrompt(NativeWindow& window) {
    if (window.prompt != nullptr) {
        return;
    }
    GtkWidget* dialog = gtk_message_dialog_new(
        GTK_WINDOW(window.window),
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
    gtk_window_set_application(GTK_WINDOW(dialog), window.backend.application());
    g_signal_connect(dialog, "response", G_CALLBACK(onPromptResponse), &window);
    window.prompt = dialog;
    // Destroyed with the window too; the handle then no longer points at it.
    g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget* widget, NativeWindow* owner) {
                         if (owner->prompt == widget) {
                             owner->prompt = nullptr;
                         }
                     }),
                     &window);
    gtk_window_present(GTK_WINDOW(dialog));
}

void hidePrompt(NativeWindow& window) {
    if (GtkWidget* dialog = std::exchange(window.prompt, nullptr)) {
        g_signal_handlers_disconnect_by_data(dialog, &window);
        gtk_widget_destroy(dialog);
    }
}

}  // namespace halvardine::platform::gtk
