/*
 * Stands in for a windowing backend in tests: calls are noted in public members, and no window,
 * timer or page is involved. Callbacks handed in for posted work, delays, cookie reads, origin
 * reads and clearings are stored, and the test invokes them when it wants the answer to arrive.
 * run() has to come before destroyWindow(), because it supplies the event sink that
 * destroyWindow() reports to.
 */
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "desktop/backend.hpp"

namespace halvardine::desktop {

// Records what the shell asks of a windowing backend.
class FakeBackend final : public desktop::Backend {
  public:
    std::string_view osName() const override { return "linux"; }
    int run(desktop::EventSink& sink, const Menu& menu) override {
        // Keeps the sink's address and then returns at once instead of looping, so the sink must
        // outlive the later calls that report to it.
        sink_ = &sink;
        // Cleared first, so that after a second run the titles are those of the latest menu alone.
        menuTitles.clear();
        for (const auto& submenu : menu.submenus) {
            menuTitles.push_back(submenu.title);
        }
        return 0;
    }
    // Work posted to the main thread waits until the test runs it, as the loop would
    // once the current event is handled.
    void post(std::function<void()> work) override { posted.push_back(std::move(work)); }
    // Runs work in the order it was posted, including work posted meanwhile, until none is left.
    // Work that posts itself again without end would keep this from returning.
    void runPosted() {
        while (!posted.empty()) {
            // Moved out and erased before it is called: the work may call post(), and push_back
            // can reallocate the vector while an element of it is still running.
            auto work = std::move(posted.front());
            posted.erase(posted.begin());
            work();
        }
    }
    void stop(int exitCode) override { stoppedWith = exitCode; }
    WindowStart createWindow(const desktop::WindowSetup& setup) override {
        // Throws before anything is recorded, so a failed window leaves no entry in created or
        // pageUrls.
        if (failCreate) {
            throw std::runtime_error("no web view");
        }
        created.push_back(setup.settings.label);
        pageUrls.push_back(setup.pageUrl);
        return WindowStart{};
    }
    void destroyWindow(std::string_view label) override {
        destroyedWindows.emplace_back(label);
        // The sink hears of the end inside this call, not through posted work, so its handler runs
        // before destroyWindow returns.
        sink_->destroyed(label);
    }
    // Turns true with the first created window and stays so, since destroyWindow leaves created
    // alone.
    bool anyWindowVisible() const override { return !created.empty(); }
    void evaluateScript(std::string_view, std::string script) override {
        scripts.push_back(std::move(script));
    }
    // The origins the page's documents are read as, once the test answers.
    void readDocumentOrigins(
        std::string_view,
        std::function<void(std::optional<std::vector<std::string>>)> done) override {
        originReads.push_back(std::move(done));
    }
    void postAfter(std::chrono::milliseconds delay, std::function<void()> work) override {
        // The delay is kept beside the work so that a test can check it; runPosted() does not
        // touch this list.
        delayed.emplace_back(delay, std::move(work));
    }
    void loadAddress(std::string_view, std::string address) override {
        loaded.push_back(std::move(address));
    }
    void showOfflinePage(std::string_view, std::string html, std::string address) override {
        offlinePages.emplace_back(std::move(html), std::move(address));
    }
    // Cookie reads and clearings wait until the test answers them.
    void readStoredCookies(std::string address,
                           std::function<void(std::vector<StoredCookie>)> done) override {
        cookieReads.emplace_back(std::move(address), std::move(done));
    }
    void clearWebsiteData(std::function<bool(std::string_view)> belongs,
                          std::function<void()> done) override {
        clearings.emplace_back(std::move(belongs), std::move(done));
    }
    // Showing and hiding go into one list, which keeps their order relative to each other.
    void showUnresponsivePrompt(std::string_view) override { prompts.push_back("shown"); }
    void hideUnresponsivePrompt(std::string_view) override { prompts.push_back("hidden"); }
    void endPageProcess(std::string_view) override { ++pageProcessesEnded; }

    desktop::EventSink* sink_ = nullptr;
    std::vector<std::function<void()>> posted;
    bool failCreate = false;
    std::vector<std::string> menuTitles;
    std::vector<std::string> created;
    std::vector<std::string> pageUrls;
    std::vector<std::string> destroyedWindows;
    std::vector<std::string> scripts;
    std::vector<std::function<void(std::optional<std::vector<std::string>>)>> originReads;
    std::optional<int> stoppedWith;
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> delayed;
    std::vector<std::string> loaded;
    std::vector<std::pair<std::string, std::string>> offlinePages;
    std::vector<std::string> prompts;
    std::vector<std::pair<std::string, std::function<void(std::vector<StoredCookie>)>>> cookieReads;
    std::vector<std::pair<std::function<bool(std::string_view)>, std::function<void()>>> clearings;
    int pageProcessesEnded = 0;
};

}  // namespace halvardine::desktop
