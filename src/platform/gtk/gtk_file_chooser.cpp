#include "platform/gtk/gtk_file_chooser.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// What answering one dialog takes: the field's request, and where the launch keeps the
// folder of its last upload, which outlives every window and so every dialog.
struct PendingChoice {
    GObjectPtr<WebKitFileChooserRequest> request;
    std::string* lastFolder;
};

void onResponse(GtkNativeDialog* dialog, gint response, PendingChoice* pending) {
    // The dialog held itself from the moment it was shown: it goes once it has answered.
    // The pending choice is the signal handler's, which lets go of it with the dialog.
    const GObjectPtr<GtkNativeDialog> shown(dialog);
    const FileNames chosen(response == GTK_RESPONSE_ACCEPT
                               ? gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog))
                               : nullptr);
    WebKitFileChooserRequest* request = pending->request.get();
    if (chosen == nullptr) {
        webkit_file_chooser_request_cancel(request);
        return;
    }
    std::vector<std::string> names;
    for (GSList* entry = chosen.get(); entry != nullptr; entry = entry->next) {
        names.emplace_back(static_cast<const gchar*>(entry->data));
    }
    if (auto folder = desktop::uploadFolder(names)) {
        *pending->lastFolder = std::move(*folder);
    }
    std::vector<const gchar*> paths;
    paths.reserve(names.size() + 1);
    for (const std::string& name : names) {
        paths.push_back(name.c_str());
    }
    paths.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, paths.data());
}

// The last upload's folder, while it is still one.
std::optional<std::string_view> lastFolder(const std::string& folder) {
    if (folder.empty() || !g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
        return std::nullopt;
    }
    return folder;
}

gboolean onRunFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, NativeWindow* window) {
    // WebKitGTK does not tell whether a field asks for folders, so files it is.
    std::string& lastUpload = window->lastUploadFolder();
    const desktop::FileChooserOptions options = desktop::fileChooserOptions({
        .allowsMultiple = webkit_file_chooser_request_get_select_multiple(request) != 0,
        .allowsFolders = false,
        .lastFolder = lastFolder(lastUpload),
        .homeFolder = g_get_home_dir(),
    });
    const std::string title(options.title);
    auto dialog =
        adoptRef(gtk_file_chooser_native_new(title.c_str(), GTK_WINDOW(window->widget()),
                                             toolkitAction(options.action), nullptr, nullptr));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog.get()), TRUE);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog.get());
    gtk_file_chooser_set_select_multiple(chooser, options.selectMultiple);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    const std::string startFolder(options.startFolder);
    gtk_file_chooser_set_current_folder(chooser, startFolder.c_str());
    if (GtkFileFilter* accepted = webkit_file_chooser_request_get_mime_types_filter(request)) {
        gtk_file_chooser_set_filter(chooser, accepted);
    }
    // The request stays alive as long as the handler that answers it. A native dialog has
    // no parent widget to keep it: it keeps itself until it answers (onResponse).
    auto* pending = new PendingChoice{.request = takeRef(request), .lastFolder = &lastUpload};
    g_signal_connect_data(
        dialog.get(), "response", G_CALLBACK(onResponse), pending,
        +[](gpointer held, GClosure*) { delete static_cast<PendingChoice*>(held); },
        GConnectFlags{});
    GtkFileChooserNative* shown = dialog.release();
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(shown));
    return TRUE;
}

}  // namespace

void connectFileChooser(NativeWindow& window) {
    g_signal_connect(window.webView(), "run-file-chooser", G_CALLBACK(onRunFileChooser), &window);
}

}  // namespace halvardine::platform::gtk
