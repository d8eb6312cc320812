/*
 * Feeds facts about a window, such as a resize, a scale reading or a file drag, to a
 * WindowNotifier and compares the notifications it raises. The notifier remembers the last
 * position, scale and theme, starting from a WindowStart, so the order of facts matters and a
 * repeated fact can raise nothing. Tables of cases go through expectCases to observeAll, which
 * gives each case a notifier of its own. Separate tests cover scale factors that end the process
 * and the stateless choice of a theme from desktop settings.
 */
#include "desktop/window_notifications.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <ostream>

#include "desktop/backend_decisions.hpp"
#include "desktop/named_events.hpp"

namespace halvardine::desktop {

// Prints a notification as its event, so that a failed comparison reads as events.
void PrintTo(const WindowNotification& notification, std::ostream* out) {
    // GoogleTest finds this function by argument-dependent lookup, so it has to stand in
    // halvardine::desktop itself; inside the unnamed namespace below it would not be found.
    const NamedEvent event = toNamedEvent(notification);
    *out << eventNameText(event.name) << ' ' << event.payload.dump();
}

namespace {

constexpr std::int32_t kMaxI32 = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMinI32 = std::numeric_limits<std::int32_t>::min();

// One scenario: the facts are observed in order from the given start, and expected is the complete
// list of notifications in order. An empty list means that nothing may be raised.
struct Case {
    const char* name;
    WindowStart start;
    std::vector<WindowFact> facts;
    std::vector<WindowNotification> expected;
};

// A single notifier sees all facts of a case, because what it suppresses depends on the facts
// before. One fact can raise several notifications, so the results are joined into one flat list
// that keeps their order.
std::vector<WindowNotification> observeAll(const Case& c) {
    WindowNotifier notifier(c.start);
    std::vector<WindowNotification> raised;
    for (const WindowFact& fact : c.facts) {
        for (auto& notification : notifier.observe(fact)) {
            raised.push_back(std::move(notification));
        }
    }
    return raised;
}

void expectCases(const std::vector<Case>& cases) {
    // A failed case is reported by its name and the remaining cases still run.
    for (const Case& c : cases) {
        EXPECT_EQ(observeAll(c), c.expected) << c.name;
    }
}

// A start with a known position, so that a later fact at 100, 50 is no move.
const WindowStart kAt100x50{.scaleFactor = 1, .outerPosition = app::LogicalPosition{100, 50}};

// Pulling the left edge out by 10 points moves x from 100 to 90, so a move follows the resize; the
// right edge leaves the position alone. Sizes are points times scale, then rounded: 333 x 201 at
// 1.5 is 499.5 x 301.5 and becomes 500 x 302. Where no position is known, a resize raises no move.
TEST(WindowNotifier, ResizeReportsPhysicalSizeThenMovesOnlyWhenTheFrameMoved) {
    expectCases({
        {"right or bottom edge: resize only",
         kAt100x50,
         {FrameResized{.contentSize = {800, 600},
                       .outerPosition = app::LogicalPosition{100, 50},
                       .scaleFactor = 1}},
         {Resized{.size = {800, 600}}}},
        {"left edge: resize, then move",
         kAt100x50,
         {FrameResized{.contentSize = {810, 600},
                       .outerPosition = app::LogicalPosition{90, 50},
                       .scaleFactor = 1}},
         {Resized{.size = {810, 600}}, Moved{.position = {90, 50}}}},
        {"size times scale, half away from zero",
         kAt100x50,
         {FrameResized{.contentSize = {333, 201},
                       .outerPosition = app::LogicalPosition{100, 50},
                       .scaleFactor = 1.5},
          FrameResized{.contentSize = {420.25, 600.75},
                       .outerPosition = app::LogicalPosition{100, 50},
                       .scaleFactor = 2}},
         {Resized{.size = {500, 302}}, Resized{.size = {841, 1202}}}},
        {"position unknown (Wayland): resize only",
         WindowStart{.scaleFactor = 1},
         {FrameResized{.contentSize = {800, 600}, .scaleFactor = 1}},
         {Resized{.size = {800, 600}}}},
    });
}

// The comparison is with the last position seen, not with the start, so going back to 100, 50
// after 120, 50 is a move again. An unknown start must stay distinct from 0, 0, or the first
// report at 0, 0 would be lost.
TEST(WindowNotifier, MoveIsSuppressedWhileTheOuterPositionInPointsStaysTheSame) {
    expectCases({
        {"unchanged position",
         kAt100x50,
         {FrameMoved{.outerPosition = {100, 50}, .scaleFactor = 1}},
         {}},
        {"each real move once",
         kAt100x50,
         {FrameMoved{.outerPosition = {120, 50}, .scaleFactor = 1},
          FrameMoved{.outerPosition = {120, 50}, .scaleFactor = 1},
          FrameMoved{.outerPosition = {100, 50}, .scaleFactor = 1}},
         {Moved{.position = {120, 50}}, Moved{.position = {100, 50}}}},
        // The stored position is in points: a new scale alone moves nothing on screen.
        {"same points at a new scale",
         kAt100x50,
         {FrameMoved{.outerPosition = {100, 50}, .scaleFactor = 2}},
         {}},
        {"no known start position: the first report is a move",
         WindowStart{.scaleFactor = 1},
         {FrameMoved{.outerPosition = {0, 0}, .scaleFactor = 1}},
         {Moved{.position = {0, 0}}}},
    });
}

// The order is multiply, round, clamp: 1.25 at scale 2 is 2.5 and becomes 3, and -10.2 at 1.5 is
// -15.3 and becomes -15. Rounding the points first would give 2 for the former.
TEST(WindowNotifier, MovedPositionIsRoundedHalfAwayFromZeroAndClampedToI32) {
    // The start has no position, so each row raises exactly one move, even the one that ends at 0,
    // 0. The name and the expected list stay empty because observeAll does not read them.
    const auto movedTo = [](app::LogicalPosition position, double scale) {
        return Case{"",
                    WindowStart{.scaleFactor = 1},
                    {FrameMoved{.outerPosition = position, .scaleFactor = scale}},
                    {}};
    };
    struct Expectation {
        app::LogicalPosition points;
        double scale;
        PhysicalPosition pixels;
    };
    // The last row lies just outside the range: 1073741824 x 2 is one above the largest value, and
    // -1073741825 x 2 is two below the smallest.
    for (const Expectation& e : {
             Expectation{{0.5, -0.5}, 1, {1, -1}},
             Expectation{{2.5, -2.5}, 1, {3, -3}},
             Expectation{{0.49, -0.49}, 1, {0, 0}},
             Expectation{{1.25, -1.25}, 2, {3, -3}},
             Expectation{{-10.2, 7.75}, 1.5, {-15, 12}},
             Expectation{{1e12, -1e12}, 1, {kMaxI32, kMinI32}},
             Expectation{{1073741824, -1073741825}, 2, {kMaxI32, kMinI32}},
         }) {
        const auto raised = observeAll(movedTo(e.points, e.scale));
        // Has to stop the test on failure, because the next line reads the first element.
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(std::get<Moved>(raised[0]).position, e.pixels)
            << e.points.x << ", " << e.points.y << " x " << e.scale;
    }
}

// A reading is compared with the last scale and raises a notification only when they differ by at
// least DBL_EPSILON. The new size is the content size times the new scale: 800 x 600 at 2 is 1600
// x 1200.
TEST(WindowNotifier, ScaleChangeIsRaisedOncePerRealChange) {
    const app::LogicalSize content{800, 600};
    expectCases({
        {"to a denser display and back",
         WindowStart{.scaleFactor = 1},
         {ScaleFactorRead{.scaleFactor = 1, .contentSize = content},
          ScaleFactorRead{.scaleFactor = 2, .contentSize = content},
          ScaleFactorRead{.scaleFactor = 2, .contentSize = content},
          ScaleFactorRead{.scaleFactor = 1, .contentSize = content}},
         {ScaleChanged{.scaleFactor = 2, .size = {1600, 1200}},
          ScaleChanged{.scaleFactor = 1, .size = {800, 600}}}},
        // Near 0.5 doubles are closer together than the threshold, so a neighbouring value
        // is noise; at 1 the next double is exactly the threshold away and counts.
        {"below one unit of double precision is noise",
         WindowStart{.scaleFactor = 0.5},
         {ScaleFactorRead{.scaleFactor = std::nextafter(0.5, 1.0), .contentSize = content}},
         {}},
        {"exactly one unit of double precision is a change",
         WindowStart{.scaleFactor = 1},
         {ScaleFactorRead{.scaleFactor = 1 + DBL_EPSILON, .contentSize = {100, 100}}},
         {ScaleChanged{.scaleFactor = 1 + DBL_EPSILON, .size = {100, 100}}}},
    });
}

// The first reading equals the starting theme and the third repeats the second, so four readings
// raise two notifications.
TEST(WindowNotifier, ThemeIsRaisedOnlyWhenItChanges) {
    expectCases({
        {"light, dark, dark, light",
         WindowStart{.theme = Theme::Light},
         {DesktopThemeRead{Theme::Light}, DesktopThemeRead{Theme::Dark},
          DesktopThemeRead{Theme::Dark}, DesktopThemeRead{Theme::Light}},
         {ThemeChanged{Theme::Dark}, ThemeChanged{Theme::Light}}},
    });
}

TEST(WindowNotifier, KeyStatusAndFileDragsPassThrough) {
    expectCases({
        {"focus and blur",
         WindowStart{},
         {KeyStatusChanged{true}, KeyStatusChanged{false}},
         {Focused{true}, Focused{false}}},
        {"a drag of one file and a web link, dropped",
         WindowStart{},
         {FileDragEntered{
              .uris = {"file:///tmp/a%20b.txt", "https://example.com/"}, .x = 10.7, .y = 20},
          FileDragMoved{.x = 11, .y = 21}, FileDropped{.uris = {"file:///tmp/a%20b.txt"}, .x = 12},
          FileDragLeft{}},
         {DragEnter{.paths = {"/tmp/a b.txt"}, .position = {10, 20}},
          DragOver{.position = {11, 21}}, DragDrop{.paths = {"/tmp/a b.txt"}, .position = {12, 0}},
          DragLeave{}}},
    });
}

// Each value is tried at three entrances: the start, a scale reading and a move. EXPECT_EXIT runs
// its statement in a child process, so the exit with code 101 does not end the test program.
TEST(WindowNotifierDeathTest, ImpossibleScaleFactorsAreFatal) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    for (const double scale : {0.0, -1.0, infinity, nan}) {
        EXPECT_EXIT(WindowNotifier(WindowStart{.scaleFactor = scale}), testing::ExitedWithCode(101),
                    "scale factor")
            << scale;
        EXPECT_EXIT(WindowNotifier(WindowStart{}).observe(ScaleFactorRead{.scaleFactor = scale}),
                    testing::ExitedWithCode(101), "scale factor")
            << scale;
        EXPECT_EXIT(WindowNotifier(WindowStart{}).observe(FrameMoved{.scaleFactor = scale}),
                    testing::ExitedWithCode(101), "scale factor")
            << scale;
    }
}

// Portal value 1 means dark and 2 means light; anything else leaves the choice to GTK, where
// either the preference or the theme name is enough for dark. A name such as "Yaru-dark" counts,
// while "darkness" does not, so merely containing "dark" is not enough.
TEST(ThemeFromDesktop, PortalDecidesThenGtkPreferDarkThenTheThemeName) {
    struct Row {
        std::optional<std::uint32_t> portal;
        bool gtkPrefersDark;
        const char* themeName;
        Theme expected;
    };
    for (const Row& row : {
             // A portal preference overrules both GTK settings.
             Row{1, false, "Adwaita", Theme::Dark},
             Row{2, false, "Adwaita-dark", Theme::Light},
             Row{2, true, "Adwaita", Theme::Light},
             // No preference, an unknown value or no portal: GTK decides.
             Row{0, true, "Adwaita", Theme::Dark},
             Row{0, false, "Adwaita-dark", Theme::Dark},
             Row{0, false, "Adwaita", Theme::Light},
             Row{3, false, "Adwaita", Theme::Light},
             Row{3, true, "Adwaita", Theme::Dark},
             Row{std::nullopt, true, "Adwaita", Theme::Dark},
             Row{std::nullopt, false, "Yaru-dark", Theme::Dark},
             Row{std::nullopt, false, "darkness", Theme::Light},
             Row{std::nullopt, false, "", Theme::Light},
         }) {
        EXPECT_EQ(themeFromDesktop(row.portal, row.gtkPrefersDark, row.themeName), row.expected)
            << (row.portal ? std::to_string(*row.portal) : "none") << " " << row.gtkPrefersDark
            << " " << row.themeName;
    }
}

}  // namespace
}  // namespace halvardine::desktop
