#pragma once

#include <optional>
#include <string_view>

#include "desktop/context_menu.hpp"
#include "desktop/named_events.hpp"
#include "desktop/offline_page.hpp"

namespace halvardine::desktop {

// What the shell did about a window's page process.
enum class PageProcessStep {
    // The ended page was loaded again.
    Reloaded,
    // The shell's stopped page took the window.
    StoppedPageShown,
    // The prompt about a page that does not answer appeared, or went away.
    PromptShown,
    PromptHidden,
};

// The step's name in the developer's event lines: "reloaded", "stopped-page",
// "prompt-shown", "prompt-hidden".
std::string_view stepName(PageProcessStep step);

// What developer builds watch of the shell from outside: the end-to-end tests read the
// window through it. None of it reaches a page, and the shipped program listens to none
// of it (NoDeveloperEvents). Called on the main thread only.
class DeveloperEvents {
  public:
    virtual ~DeveloperEvents() = default;

    // A named event a window raised (shell://resize, shell://drag-drop, ...).
    virtual void namedEvent(const NamedEvent& event) = 0;
    // The window's offline page was shown for this reason, or (nothing) the app replaced it.
    virtual void offlinePage(std::string_view windowLabel, std::optional<OfflineReason> reason) = 0;
    // A step the shell took about the window's page process; the stopped page's reason with
    // PageProcessStep::StoppedPageShown.
    virtual void pageProcess(std::string_view windowLabel, PageProcessStep step,
                             std::optional<StoppedReason> reason) = 0;
    // The web view's own request to print was refused (decidePrintRequest).
    virtual void printRefused(std::string_view windowLabel) = 0;
    // What the shell made of one context menu of the window's page.
    virtual void contextMenu(std::string_view windowLabel, const ContextMenuReport& report) = 0;
    // A text field of the window's page took the caret first of all, and the shell read the
    // spelling dictionaries for the whole app.
    virtual void dictionariesRead(std::string_view windowLabel) = 0;
    // Whether anyone listens: a context menu's report is only worth building for a listener.
    virtual bool listening() const { return true; }
};

// The shipped program's listener: it hears everything and keeps nothing.
class NoDeveloperEvents final : public DeveloperEvents {
  public:
    void namedEvent(const NamedEvent&) override {}
    void offlinePage(std::string_view, std::optional<OfflineReason>) override {}
    void pageProcess(std::string_view, PageProcessStep, std::optional<StoppedReason>) override {}
    void printRefused(std::string_view) override {}
    void contextMenu(std::string_view, const ContextMenuReport&) override {}
    void dictionariesRead(std::string_view) override {}
    bool listening() const override { return false; }
};

}  // namespace halvardine::desktop
