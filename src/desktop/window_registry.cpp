/*
 * Keeps two maps by label under one mutex: a window's entry lists the labels of its web views, and
 * each web view's entry names its window. add fills that list from the web views it is given, and
 * removeWindow follows it to find what to erase. Lookups return copies or plain values.
 */
#include "desktop/window_registry.hpp"

namespace halvardine::desktop {

void WindowRegistry::add(WindowEntry window, std::vector<WebViewEntry> webViews) {
    std::lock_guard lock(mutex_);
    for (auto& webView : webViews) {
        window.webViewLabels.push_back(webView.label);
        // Copied first, since moving the entry's own label into the key would leave the stored
        // entry without it.
        std::string label = webView.label;
        webViews_.insert_or_assign(std::move(label), std::move(webView));
    }
    std::string label = window.label;
    windows_.insert_or_assign(std::move(label), std::move(window));
}

bool WindowRegistry::removeWindow(std::string_view label) {
    std::lock_guard lock(mutex_);
    if (const auto window = windows_.find(label); window != windows_.end()) {
        for (const auto& webViewLabel : window->second.webViewLabels) {
            if (const auto webView = webViews_.find(webViewLabel); webView != webViews_.end()) {
                webViews_.erase(webView);
            }
        }
        // Erased last, because the loop above reads the label list held inside this entry.
        windows_.erase(window);
    }
    // Also true for an unknown label when no window is registered.
    return windows_.empty();
}

bool WindowRegistry::hasWindow(std::string_view label) const {
    std::lock_guard lock(mutex_);
    return windows_.contains(label);
}

std::optional<std::string> WindowRegistry::windowOfWebView(std::string_view webViewLabel) const {
    std::lock_guard lock(mutex_);
    if (const auto webView = webViews_.find(webViewLabel); webView != webViews_.end()) {
        return webView->second.windowLabel;
    }
    return std::nullopt;
}

std::size_t WindowRegistry::windowCount() const {
    std::lock_guard lock(mutex_);
    return windows_.size();
}

void WindowRegistry::releaseResources() {
    std::lock_guard lock(mutex_);
    for (auto& [label, window] : windows_) {
        window.resources.releaseAll();
    }
    for (auto& [label, webView] : webViews_) {
        webView.resources.releaseAll();
    }
}

}  // namespace halvardine::desktop
