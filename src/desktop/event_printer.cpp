/*
 * Writes what happens in the shell's windows to a C stream, one JSON object per line. Three of the
 * functions register callbacks that write later, whenever the shell or the event bus calls them;
 * the context menu one writes at once. The callbacks hold the bare stream pointer, so the stream
 * must stay open for as long as they can run.
 */
#include "desktop/event_printer.hpp"

#include <string>

namespace halvardine::desktop {
namespace {

// An indent of -1 gives the compact form, and JSON escapes line breaks inside strings, so one
// object never spreads over two lines.
void writeLine(std::FILE* stream, const nlohmann::json& line) {
    // A dragged path need not be UTF-8; such bytes are written as U+FFFD.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fprintf(stream, "%s\n", text.c_str());
    std::fflush(stream);
}

nlohmann::json menuItems(const std::vector<ContextMenuItem>& items) {
    // Starting from an explicit array makes an empty menu print as [] and not as null.
    auto list = nlohmann::json::array();
    for (const ContextMenuItem& item : items) {
        list.push_back({{"action", contextMenuActionName(item.action)}, {"label", item.label}});
    }
    return list;
}

}  // namespace

void printNamedEvents(EventBus& events, std::FILE* stream) {
    // Registers one listener per name by counting through the enum's integer values. This relies
    // on the names being consecutive, with Resize first and WebviewCreated last; a name placed
    // outside that range would not be printed.
    for (auto name = static_cast<int>(EventName::Resize);
         name <= static_cast<int>(EventName::WebviewCreated); ++name) {
        events.listen(EventListener{
            .event = static_cast<EventName>(name),
            .handler =
                [stream](const NamedEvent& event) {
                    writeLine(stream,
                              {{"event", eventNameText(event.name)}, {"payload", event.payload}});
                },
        });
    }
}

void printOfflinePages(Shell& shell, std::FILE* stream) {
    shell.observeOffline([stream](std::string_view label, std::optional<OfflineReason> reason) {
        writeLine(stream, {{"event", "offline-page"},
                           {"payload",
                            {{"window", label},
                             {"reason", reason ? nlohmann::json(reasonName(*reason))
                                               : nlohmann::json(nullptr)}}}});
    });
}

void printContextMenu(std::string_view windowLabel, const ContextMenuReport& report,
                      std::FILE* stream) {
    writeLine(stream, {{"event", "context-menu"},
                       {"payload",
                        {{"window", windowLabel},
                         {"kept", menuItems(report.kept)},
                         {"removed", menuItems(report.removed)}}}});
}

}  // namespace halvardine::desktop

namespace halvardine::desktop {

void printPageProcess(Shell& shell, std::FILE* stream) {
    shell.observePageProcess([stream](std::string_view label, std::string_view what,
                                      std::string_view reason) {
        writeLine(stream, {{"event", "page-process"},
                           {"payload", {{"window", label}, {"what", what}, {"reason", reason}}}});
    });
}

}  // namespace halvardine::desktop
