/*
 * Checks how window notifications become named events with JSON payloads and how EventBus delivers
 * them. The first tests call the conversion functions directly. The bus tests register listeners
 * that write to a shared log, emit, and compare the whole log, which shows both who heard an event
 * and in what order. Window events are filtered by the listener's window label, while creation
 * events ignore it.
 */
#include "desktop/named_events.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvardine::desktop {
namespace {

using nlohmann::json;

TEST(NamedEvents, NotificationsBecomeTheirNamedEventsWithTheirPayloads) {
    struct Row {
        WindowNotification notification;
        const char* name;
        json payload;
    };
    // Notifications without data carry a JSON null, not an empty object, and Focused splits into
    // two names by its flag. The empty path list must stay an array; it is spelled json::array()
    // because empty braces would not make one.
    const std::vector<Row> rows{
        {Resized{.size = {1600, 1200}}, "shell://resize", {{"width", 1600}, {"height", 1200}}},
        {Moved{.position = {-20, 40}}, "shell://move", {{"x", -20}, {"y", 40}}},
        {CloseRequested{}, "shell://close-requested", nullptr},
        {Destroyed{}, "shell://destroyed", nullptr},
        {Focused{true}, "shell://focus", nullptr},
        {Focused{false}, "shell://blur", nullptr},
        {ScaleChanged{.scaleFactor = 2, .size = {2200, 1560}},
         "shell://scale-change",
         {{"scaleFactor", 2.0}, {"size", {{"width", 2200}, {"height", 1560}}}}},
        {ThemeChanged{Theme::Dark}, "shell://theme-changed", "dark"},
        {ThemeChanged{Theme::Light}, "shell://theme-changed", "light"},
        {DragEnter{.paths = {"/tmp/a", "/tmp/b"}, .position = {3, 4}},
         "shell://drag-enter",
         {{"paths", {"/tmp/a", "/tmp/b"}}, {"position", {{"x", 3.0}, {"y", 4.0}}}}},
        {DragOver{.position = {5, 6}},
         "shell://drag-over",
         {{"position", {{"x", 5.0}, {"y", 6.0}}}}},
        {DragDrop{.paths = {}, .position = {7, 8}},
         "shell://drag-drop",
         {{"paths", json::array()}, {"position", {{"x", 7.0}, {"y", 8.0}}}}},
        {DragLeave{}, "shell://drag-leave", nullptr},
    };
    for (const Row& row : rows) {
        const NamedEvent event = toNamedEvent(row.notification);
        EXPECT_EQ(eventNameText(event.name), row.name);
        EXPECT_EQ(event.payload, row.payload) << row.name << ": " << event.payload.dump();
    }
}

TEST(NamedEvents, WindowEventsCarryWholePixelsAndDragsFloatingPoints) {
    // JSON compares 2 and 2.0 as equal, so the number kinds are checked on their own.
    const json resize = toNamedEvent(Resized{.size = {800, 600}}).payload;
    EXPECT_TRUE(resize["width"].is_number_integer());
    const json move = toNamedEvent(Moved{.position = {1, 2}}).payload;
    EXPECT_TRUE(move["x"].is_number_integer());
    // The factor is given as a whole 2 and must still come out as a floating-point number, while
    // the size beside it stays integer.
    const json scale = toNamedEvent(ScaleChanged{.scaleFactor = 2, .size = {2, 2}}).payload;
    EXPECT_TRUE(scale["scaleFactor"].is_number_float());
    EXPECT_TRUE(scale["size"]["width"].is_number_integer());
    const json over = toNamedEvent(DragOver{.position = {5, 6}}).payload;
    EXPECT_TRUE(over["position"]["x"].is_number_float());
}

TEST(NamedEvents, CreationEventsCarryTheLabel) {
    const NamedEvent window = windowCreatedEvent("main");
    EXPECT_EQ(eventNameText(window.name), "shell://window-created");
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(window.payload, (json{{"label", "main"}}));
    const NamedEvent webview = webviewCreatedEvent("main");
    EXPECT_EQ(eventNameText(webview.name), "shell://webview-created");
    EXPECT_EQ(webview.payload, (json{{"label", "main"}}));
}

// googletest builds a new fixture for each test, so every test starts with no listeners and an
// empty log.
class EventBusTest : public testing::Test {
  protected:
    // Registers a listener that writes what it hears into the log as "tag name payload".
    EventBus::ListenerId record(std::string tag, EventName event,
                                std::optional<std::string> windowLabel) {
        // The handler runs long after this call returns, so it holds its own copy of tag. It
        // reaches the log through this, which works because the bus belongs to the same fixture. A
        // windowLabel of nullopt listens to every window.
        return bus.listen({.event = event,
                           .windowLabel = std::move(windowLabel),
                           .handler = [this, tag](const NamedEvent& heard) {
                               log.push_back(tag + " " + std::string(eventNameText(heard.name)) +
                                             " " + heard.payload.dump());
                           }});
    }

    EventBus bus;
    std::vector<std::string> log;
};

TEST_F(EventBusTest, WindowEventsReachListenersOfThatWindowAndOfEveryWindow) {
    record("main", EventName::Focus, "main");
    record("other", EventName::Focus, "other");
    record("any", EventName::Focus, std::nullopt);
    record("blur", EventName::Blur, "main");

    // Two of the four listeners hear this: "other" has a different label, and "blur" waits for a
    // different event. The log also shows that they are called in the order they were registered.
    bus.emit("main", Focused{true});

    EXPECT_EQ(log, (std::vector<std::string>{"main shell://focus null", "any shell://focus null"}));
}

TEST_F(EventBusTest, CreationEventsReachEveryListenerOfTheEvent) {
    // Registered for the window "other", yet it hears of the creation of "main" below, because the
    // label does not filter creation events.
    record("other", EventName::WindowCreated, "other");
    record("any", EventName::WebviewCreated, std::nullopt);

    bus.emitWindowCreated("main");
    bus.emitWebviewCreated("main");

    EXPECT_EQ(log, (std::vector<std::string>{"other shell://window-created {\"label\":\"main\"}",
                                             "any shell://webview-created {\"label\":\"main\"}"}));
}

TEST_F(EventBusTest, ListenersChangedDuringAnEmissionTakeEffectFromTheNextEvent) {
    // Declared before listen is called, because the handler needs the id that listen returns only
    // once the handler exists. Capturing it by reference lets the handler see the value assigned
    // later.
    EventBus::ListenerId once = 0;
    once = bus.listen({.event = EventName::Move, .handler = [&](const NamedEvent&) {
                           log.push_back("once");
                           // The handler removes itself while it is running and goes on to use its
                           // captures, so the bus has to keep it alive until it returns.
                           bus.unlisten(once);
                           record("late", EventName::Move, std::nullopt);
                       }});

    // The first event reaches only "once"; "late", registered while it is being delivered, must
    // not hear it. The second reaches only "late", so the log holds x and y of 2 and no second
    // "once".
    bus.emit("main", Moved{.position = {1, 1}});
    bus.emit("main", Moved{.position = {2, 2}});

    EXPECT_EQ(log, (std::vector<std::string>{"once", "late shell://move {\"x\":2,\"y\":2}"}));
}

}  // namespace
}  // namespace halvardine::desktop
