#include "platform/gtk/gtk_page_escape.hpp"

#include "gtk_scripts.hpp"
#include "platform/gtk/gtk_web_view.hpp"
#include "platform/gtk/gtk_window.hpp"

namespace halvardine::platform::gtk {

PageEscape::PageEscape(NativeWindow& window) : window_(window) {
    g_signal_connect(window_.webView(), "load-changed", G_CALLBACK(onLoadChanged), this);
}

void PageEscape::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, PageEscape* self) {
    // The documents that held a lock are gone, and the engine ended it with them.
    if (event == WEBKIT_LOAD_COMMITTED) {
        self->lockGranted_ = false;
    }
}

void PageEscape::keyPressed(const GdkEventKey* event) {
    if (event->keyval != GDK_KEY_Escape || !lockGranted_) {
        return;
    }
    lockGranted_ = false;
    // Script the shell evaluates counts as a user gesture in the top document for a moment.
    // Only a document of the app's own can hold a lock the shell granted, and the top
    // document is then the app's too (see desktop::decidePermission), so no other site's
    // page is handed a gesture by an Escape.
    webkit_web_view_evaluate_javascript(window_.webView(), scripts::kReleasePointerLockJs.data(),
                                        static_cast<gssize>(scripts::kReleasePointerLockJs.size()),
                                        kShellWorld, nullptr, nullptr, nullptr, nullptr);
}

void PageEscape::detach() {
    g_signal_handlers_disconnect_by_data(window_.webView(), this);
}

}  // namespace halvardine::platform::gtk
