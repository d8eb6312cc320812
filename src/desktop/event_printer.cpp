/*
 * Turns each developer event into a JSON object with an event name and a payload, and writes it to
 * the stream given at construction. Every handler only builds its payload; writeLine does all the
 * serializing and output, so the line format is settled in one place.
 */
#include "desktop/event_printer.hpp"

#include <string>

namespace halvardine::desktop {
namespace {

void writeLine(std::FILE* stream, std::string_view event, const nlohmann::json& payload) {
    const nlohmann::json line = {{"event", event}, {"payload", payload}};
    // A dragged path need not be UTF-8; such bytes are written as U+FFFD.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // JSON escapes line breaks and NULs inside strings, so an event stays on one line and c_str()
    // cuts nothing off. The flush lets a reader on a pipe see the event at once.
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
}

nlohmann::json menuItems(const std::vector<ContextMenuItem>& items) {
    // Starting from an explicit array makes an empty list print as [] and not as null.
    auto list = nlohmann::json::array();
    for (const ContextMenuItem& item : items) {
        list.push_back({{"action", contextMenuActionName(item.action)}, {"label", item.label}});
    }
    return list;
}

}  // namespace

void EventPrinter::namedEvent(const NamedEvent& event) {
    writeLine(stream_, eventNameText(event.name), event.payload);
}

void EventPrinter::offlinePage(std::string_view windowLabel, std::optional<OfflineReason> reason) {
    writeLine(stream_, "offline-page",
              {{"window", windowLabel},
               {"reason", reason ? nlohmann::json(reasonName(*reason)) : nlohmann::json(nullptr)}});
}

void EventPrinter::pageProcess(std::string_view windowLabel, PageProcessStep step,
                               std::optional<StoppedReason> reason) {
    // Unlike offlinePage, which writes null, a missing reason becomes an empty string here.
    writeLine(stream_, "page-process",
              {{"window", windowLabel},
               {"what", stepName(step)},
               {"reason", reason ? reasonName(*reason) : std::string_view()}});
}

void EventPrinter::printRefused(std::string_view windowLabel) {
    writeLine(stream_, "print-refused", {{"window", windowLabel}});
}

void EventPrinter::contextMenu(std::string_view windowLabel, const ContextMenuReport& report) {
    writeLine(stream_, "context-menu",
              {{"window", windowLabel},
               {"kept", menuItems(report.kept)},
               {"removed", menuItems(report.removed)}});
}

void EventPrinter::dictionariesRead(std::string_view windowLabel) {
    writeLine(stream_, "dictionaries-read", {{"window", windowLabel}});
}

}  // namespace halvardine::desktop
