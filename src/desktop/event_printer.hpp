#pragma once

#include <cstdio>

#include "desktop/developer_events.hpp"

namespace halvardine::desktop {

// Writes every developer event to a stream as one line of JSON, flushed at once:
//   {"event": "shell://resize", "payload": ...} for a named event,
//   {"event": "offline-page", "payload": {"window": label, "reason": name or null}},
//   {"event": "page-process", "payload": {"window": label, "what": step, "reason": name}},
//   {"event": "print-refused", "payload": {"window": label}},
//   {"event": "context-menu", "payload": {"window": label, "kept": [...], "removed": [...]}},
//   {"event": "dictionaries-read", "payload": {"window": label}},
// each context-menu entry {"action": name, "label": text}. Developer builds print to
// standard output, where the end-to-end tests read the window.
class EventPrinter final : public DeveloperEvents {
  public:
    explicit EventPrinter(std::FILE* stream) : stream_(stream) {}

    void namedEvent(const NamedEvent& event) override;
    void offlinePage(std::string_view windowLabel, std::optional<OfflineReason> reason) override;
    void pageProcess(std::string_view windowLabel, PageProcessStep step,
                     std::optional<StoppedReason> reason) override;
    void printRefused(std::string_view windowLabel) override;
    void contextMenu(std::string_view windowLabel, const ContextMenuReport& report) override;
    void dictionariesRead(std::string_view windowLabel) override;

  private:
    std::FILE* stream_;
};

}  // namespace halvardine::desktop
