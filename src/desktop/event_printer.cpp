#include "desktop/event_printer.hpp"

#include <string>

namespace halvardine::desktop {

void printNamedEvents(EventBus& events, std::FILE* stream) {
    for (auto name = static_cast<int>(EventName::Resize);
         name <= static_cast<int>(EventName::WebviewCreated); ++name) {
        events.listen(EventListener{
            .event = static_cast<EventName>(name),
            .handler =
                [stream](const NamedEvent& event) {
                    const nlohmann::json line{{"event", eventNameText(event.name)},
                                              {"payload", event.payload}};
                    // A dragged path need not be UTF-8; such bytes are written as U+FFFD.
                    const std::string text =
                        line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                    std::fprintf(stream, "%s\n", text.c_str());
                    std::fflush(stream);
                },
        });
    }
}

}  // namespace halvardine::desktop
