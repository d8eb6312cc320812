/*
 * Translates window notifications into named events with JSON payloads and passes them to
 * registered listeners. On emission the bus first works out the event's name, collects the
 * handlers that match it and the window's label, and only then builds the payload and calls them
 * in the order they were registered. Creation events take the same path but skip the label filter.
 * The listener list has no lock, so registration and emission have to stay on one thread.
 */
#include "desktop/named_events.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "desktop/overloaded.hpp"

namespace halvardine::desktop {
namespace {

// Each EventName needs a row here, because eventNameText relies on finding one. When adding an
// event, raise the array size with it: a surplus row does not compile, while a size that is too
// large leaves blank rows at the end.
constexpr std::array<std::pair<EventName, std::string_view>, 14> kEventNames{{
    {EventName::Resize, "shell://resize"},
    {EventName::Move, "shell://move"},
    {EventName::CloseRequested, "shell://close-requested"},
    {EventName::Destroyed, "shell://destroyed"},
    {EventName::Focus, "shell://focus"},
    {EventName::Blur, "shell://blur"},
    {EventName::ScaleChange, "shell://scale-change"},
    {EventName::ThemeChanged, "shell://theme-changed"},
    {EventName::DragEnter, "shell://drag-enter"},
    {EventName::DragOver, "shell://drag-over"},
    {EventName::DragDrop, "shell://drag-drop"},
    {EventName::DragLeave, "shell://drag-leave"},
    {EventName::WindowCreated, "shell://window-created"},
    {EventName::WebviewCreated, "shell://webview-created"},
}};

nlohmann::json sizeJson(PhysicalSize size) {
    return {{"width", size.width}, {"height", size.height}};
}

nlohmann::json positionJson(PhysicalPosition position) {
    return {{"x", position.x}, {"y", position.y}};
}

// The overload for drags, whose coordinates are floating-point points instead of whole physical
// pixels.
nlohmann::json positionJson(DragPosition position) {
    return {{"x", position.x}, {"y", position.y}};
}

// std::visit needs one return type from all the lambdas, hence the explicit nlohmann::json around
// the payloads. The generic lambda at the end gives null to CloseRequested, Destroyed, Focused and
// DragLeave, and would do the same for a new notification type that was not given a payload here.
nlohmann::json payloadOf(const WindowNotification& notification) {
    return std::visit(
        Overloaded{
            [](const Resized& resized) { return sizeJson(resized.size); },
            [](const Moved& moved) { return positionJson(moved.position); },
            [](const ScaleChanged& changed) {
                return nlohmann::json{{"scaleFactor", changed.scaleFactor},
                                      {"size", sizeJson(changed.size)}};
            },
            [](const ThemeChanged& changed) {
                // Whatever is not Dark is reported as "light".
                return nlohmann::json(changed.theme == Theme::Dark ? "dark" : "light");
            },
            [](const DragEnter& drag) {
                return nlohmann::json{{"paths", drag.paths},
                                      {"position", positionJson(drag.position)}};
            },
            [](const DragOver& drag) {
                // Paths travel only with the enter and drop events, so a listener that needs them
                // while the drag moves has to remember them from DragEnter.
                return nlohmann::json{{"position", positionJson(drag.position)}};
            },
            [](const DragDrop& drop) {
                return nlohmann::json{{"paths", drop.paths},
                                      {"position", positionJson(drop.position)}};
            },
            [](const auto&) { return nlohmann::json(); },
        },
        notification);
}

// The double braces matter: the inner pair becomes a key and its value, giving {"label": "main"}.
// With single braces the result would be an array of two strings.
nlohmann::json labelPayload(std::string_view label) {
    return {{"label", label}};
}

}  // namespace

// The returned view points at a string literal, so it stays valid for the whole run of the
// program.
std::string_view eventNameText(EventName name) {
    const auto entry = std::find_if(kEventNames.begin(), kEventNames.end(),
                                    [name](const auto& pair) { return pair.first == name; });
    return entry->second;
}

// Unlike payloadOf there is no generic lambda, so a notification type added to the variant does
// not compile until it is given a name here.
EventName eventNameOf(const WindowNotification& notification) {
    return std::visit(Overloaded{
                          [](const Resized&) { return EventName::Resize; },
                          [](const Moved&) { return EventName::Move; },
                          [](const CloseRequested&) { return EventName::CloseRequested; },
                          [](const Destroyed&) { return EventName::Destroyed; },
                          [](const Focused& focused) {
                              // One notification type becomes two events. The name alone carries
                              // the state, which is why payloadOf leaves the payload null.
                              return focused.focused ? EventName::Focus : EventName::Blur;
                          },
                          [](const ScaleChanged&) { return EventName::ScaleChange; },
                          [](const ThemeChanged&) { return EventName::ThemeChanged; },
                          [](const DragEnter&) { return EventName::DragEnter; },
                          [](const DragOver&) { return EventName::DragOver; },
                          [](const DragDrop&) { return EventName::DragDrop; },
                          [](const DragLeave&) { return EventName::DragLeave; },
                      },
                      notification);
}

NamedEvent toNamedEvent(const WindowNotification& notification) {
    return {.name = eventNameOf(notification), .payload = payloadOf(notification)};
}

NamedEvent windowCreatedEvent(std::string_view label) {
    return {.name = EventName::WindowCreated, .payload = labelPayload(label)};
}

NamedEvent webviewCreatedEvent(std::string_view label) {
    return {.name = EventName::WebviewCreated, .payload = labelPayload(label)};
}

// Ids count up from 1 and are not handed out again after unlisten, so a stale id cannot remove
// someone else's listener. The handler moves into shared storage, which lets handlersFor copy a
// pointer instead of the whole function object.
EventBus::ListenerId EventBus::listen(EventListener listener) {
    const ListenerId id = nextId_++;
    listeners_.push_back(
        {.id = id,
         .event = listener.event,
         .windowLabel = std::move(listener.windowLabel),
         .handler = std::make_shared<const EventHandler>(std::move(listener.handler))});
    return id;
}

// An unknown or already removed id changes nothing. A handler removed during an emission that had
// already collected it is still called in that round.
void EventBus::unlisten(ListenerId id) {
    std::erase_if(listeners_, [id](const Entry& entry) { return entry.id == id; });
}

std::vector<std::shared_ptr<const EventHandler>> EventBus::handlersFor(
    EventName event, std::optional<std::string_view> windowLabel) const {
    std::vector<std::shared_ptr<const EventHandler>> handlers;
    for (const Entry& entry : listeners_) {
        // A missing label on either side matches. With both present they must be equal: a listener
        // for "main" hears "main" but not "settings".
        const bool hearsWindow =
            !windowLabel || !entry.windowLabel || *entry.windowLabel == *windowLabel;
        if (entry.event == event && hearsWindow) {
            handlers.push_back(entry.handler);
        }
    }
    return handlers;
}

// The shared pointers keep each handler alive until the round ends, even one that unlistens itself
// while running. An exception from a handler leaves the loop, and the handlers after it are not
// called.
void EventBus::deliver(const std::vector<std::shared_ptr<const EventHandler>>& handlers,
                       const NamedEvent& event) {
    for (const auto& handler : handlers) {
        (*handler)(event);
    }
}

void EventBus::emit(std::string_view windowLabel, const WindowNotification& notification) {
    // Finding the name needs no JSON, so the costlier payload can wait until a listener is known
    // to exist.
    const auto handlers = handlersFor(eventNameOf(notification), windowLabel);
    if (!handlers.empty()) {
        deliver(handlers, toNamedEvent(notification));
    }
}

// Passing no label switches the window filter off: a listener tied to "main" also learns that
// "settings" was created, and reads which window it was from the payload's label.
void EventBus::emitWindowCreated(std::string_view label) {
    const auto handlers = handlersFor(EventName::WindowCreated, std::nullopt);
    if (!handlers.empty()) {
        deliver(handlers, windowCreatedEvent(label));
    }
}

void EventBus::emitWebviewCreated(std::string_view label) {
    const auto handlers = handlersFor(EventName::WebviewCreated, std::nullopt);
    if (!handlers.empty()) {
        deliver(handlers, webviewCreatedEvent(label));
    }
}

}  // namespace halvardine::desktop
