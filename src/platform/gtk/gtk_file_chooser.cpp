#include "platform/gtk/gtk_file_chooser.hpp"

#include <memory>
#include <string>
#include <vector>

#include "desktop/backend_decisions.hpp"
#include "platform/gtk/gtk_ref.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {
namespace {

GtkFileChooserAction toolkitAction(desktop::ChooserAction action) {
    return action == desktop::ChooserAction::SelectFolders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                           : GTK_FILE_CHOOSER_ACTION_OPEN;
}

// The names a file chooser answers: a list that owns each name it holds.
struct FreeNames {
    void operator()(GSList* names) const { g_slist_free_full(names, g_free); }
};
using FileNames = std::unique_ptr<GSList, FreeNames>;

void onResponse(GtkNativeDialog* dialog, gint response, WebKitFileChooserRequest* request) {
    // The dialog held itself from the moment it was shown: it goes once it has answered.
    // The request is the signal handler's, which lets go of it with the dialog.
    const GObjectPtr<GtkNativeDialog> shown(dialog);
    const FileNames chosen(response == GTK_RESPONSE_ACCEPT
                               ? gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog))
                               : nullptr);
    if (chosen != nullptr) {
        std::vector<const gchar*> paths;
        for (GSList* entry = chosen.get(); entry != nullptr; entry = entry->next) {
            paths.push_back(static_cast<const gchar*>(entry->data));
        }
        paths.push_back(nullptr);
        webkit_file_chooser_request_select_files(request, paths.data());
    } else {
        webkit_file_chooser_request_cancel(request);
    }
}

gboolean onRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, NativeWindow* window) {
    // WebKitGTK does not tell whether a field asks for folders, so files it is.
    const desktop::FileChooserOptions options = desktop::fileChooserOptions({
        .allowsMultiple = webkit_file_chooser_request_get_select_multiple(request) != 0,
        .allowsFolders = false,
    });
    const std::string title(options.title);
    auto dialog =
        adoptRef(gtk_file_chooser_native_new(title.c_str(), GTK_WINDOW(window->widget()),
                                             toolkitAction(options.action), nullptr, nullptr));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog.get()), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
    gtk_file_chooser_set_select_multiple(chooser, options.selectMultiple);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    if (GtkFileFilter* accepted = webkit_file_chooser_request_get_mime_types_filter(request)) {
        gtk_file_chooser_set_filter(chooser, accepted);
    }
    // The request stays alive as long as the handler that answers it. A native dialog has
    // no parent widget to keep it: it keeps itself until it answers (onResponse).
    g_signal_connect_data(
        dialog.get(), "response", G_CALLBACK(onResponse), g_object_ref(request),
        +[](gpointer heldRequest, GClosure*) { g_object_unref(heldRequest); }, GConnectFlags{});
    GtkFileChooserNative* shown = dialog.release();
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(shown));
    return TRUE;
}

}  // namespace

void connectFileChooser(NativeWindow& window) {
    g_signal_connect(window.webView(), "run-file-chooser", G_CALLBACK(onRunFileChooser), &window);
}

}  // namespace halvardine::platform::gtk
