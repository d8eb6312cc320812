#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/window_notifications.hpp"

namespace halvardine::desktop {

enum class EventName {
    Resize,
    Move,
    CloseRequested,
    Destroyed,
    Focus,
    Blur,
    ScaleChange,
    ThemeChanged,
    DragEnter,
    DragOver,
    DragDrop,
    DragLeave,
    WindowCreated,
    WebviewCreated,
};

// The event's name as listeners know it, such as "shell://resize".
std::string_view eventNameText(EventName name);

// A named event with its JSON payload; null stands for "no payload". Sizes and positions
// are physical whole pixels, drag positions points as floating-point numbers. File paths go
// in as they are; a path that is not UTF-8 needs nlohmann::json's replace error handler
// when the payload is written out.
struct NamedEvent {
    EventName name;
    nlohmann::json payload;
};

EventName eventNameOf(const WindowNotification& notification);
NamedEvent toNamedEvent(const WindowNotification& notification);
NamedEvent windowCreatedEvent(std::string_view label);
NamedEvent webviewCreatedEvent(std::string_view label);

using EventHandler = std::function<void(const NamedEvent&)>;

struct EventListener {
    EventName event;
    // The window whose events the listener hears; absent: the events of every window.
    std::optional<std::string> windowLabel;
    EventHandler handler;
};

// The shell's own listeners and the emission of named events to them. Used on the main
// thread only. A payload is built only when some listener hears the event, so emitting to
// an empty bus, the usual case, costs a lookup and nothing more. Handlers may listen and
// unlisten while an event is being emitted; the change applies from the next event.
class EventBus {
  public:
    using ListenerId = std::uint64_t;

    ListenerId listen(EventListener listener);
    void unlisten(ListenerId id);

    // Emits the event of a notification of the window with this label.
    void emit(std::string_view windowLabel, const WindowNotification& notification);
    // Creation events reach every listener of the event, whichever window it listens to.
    void emitWindowCreated(std::string_view label);
    void emitWebviewCreated(std::string_view label);

  private:
    struct Entry {
        ListenerId id;
        EventName event;
        std::optional<std::string> windowLabel;
        std::shared_ptr<const EventHandler> handler;
    };

    // Handlers are copied out before any is called, so that a handler changing the list
    // does not invalidate the iteration.
    std::vector<std::shared_ptr<const EventHandler>> handlersFor(
        EventName event, std::optional<std::string_view> windowLabel) const;
    static void deliver(const std::vector<std::shared_ptr<const EventHandler>>& handlers,
                        const NamedEvent& event);

    std::vector<Entry> listeners_;
    ListenerId nextId_ = 1;
};

}  // namespace halvardine::desktop
