/*
 * Translates window facts into notifications, converting logical sizes and positions to physical
 * pixels on the way. Position, scale factor and theme are compared with the last known value and
 * stay silent when unchanged, while resizes, focus changes and drags are passed on each time.
 * Every scale factor is checked before it is used or stored, so the remembered one is valid from
 * construction on. A separate function picks the theme from the desktop's settings.
 */
#include "desktop/window_notifications.hpp"

#include <cfloat>
#include <cmath>
#include <string>

#include "app/fatal.hpp"
#include "desktop/backend_decisions.hpp"
#include "desktop/overloaded.hpp"
#include "desktop/saturating.hpp"

namespace halvardine::desktop {
namespace {

// Rounds half away from zero (std::round) and saturates, so that no size or position the
// toolkit reports can overflow the integer it is stored in.
template <class Integer>
Integer roundSaturated(double value) {
    // The clamp must come before the cast, because converting a double outside the integer's range
    // is undefined behaviour. For example, 333 points at scale 1.5 are 499.5, which becomes 500.
    return static_cast<Integer>(clampToRangeOf<Integer>(std::round(value)));
}

PhysicalSize toPhysical(app::LogicalSize size, double scaleFactor) {
    return {.width = roundSaturated<std::uint32_t>(size.width * scaleFactor),
            .height = roundSaturated<std::uint32_t>(size.height * scaleFactor)};
}

PhysicalPosition toPhysical(app::LogicalPosition position, double scaleFactor) {
    return {.x = roundSaturated<std::int32_t>(position.x * scaleFactor),
            .y = roundSaturated<std::int32_t>(position.y * scaleFactor)};
}

double checkedScaleFactor(double scaleFactor) {
    // Written as a negated comparison so that NaN is caught too: every ordered comparison with NaN
    // is false, and "scaleFactor <= 0" would let it through.
    if (!(scaleFactor > 0) || std::isinf(scaleFactor)) {
        app::fatal("invalid backing scale factor: " + std::to_string(scaleFactor));
    }
    return scaleFactor;
}

}  // namespace

WindowNotifier::WindowNotifier(WindowStart start)
    : lastPosition_(start.outerPosition),
      scaleFactor_(checkedScaleFactor(start.scaleFactor)),
      theme_(start.theme) {}

// Shared by resizes and moves, so a position reported by one is not repeated by the other. The
// comparison uses logical positions, so a new scale factor alone raises no Moved.
std::vector<WindowNotification> WindowNotifier::moveCheck(app::LogicalPosition outerPosition,
                                                          double scaleFactor) {
    // An empty optional equals no position, so when the window started without one, the first
    // position seen is reported.
    if (lastPosition_ == outerPosition) {
        return {};
    }
    lastPosition_ = outerPosition;
    return {Moved{.position = toPhysical(outerPosition, scaleFactor)}};
}

std::vector<WindowNotification> WindowNotifier::observe(const WindowFact& fact) {
    return std::visit(
        Overloaded{
            [&](const FrameResized& resized) -> std::vector<WindowNotification> {
                // This scale converts the values but is not stored in scaleFactor_. Storing it
                // would make the next ScaleFactorRead look unchanged and lose its ScaleChanged.
                const double scale = checkedScaleFactor(resized.scaleFactor);
                // The size is not compared with an earlier one, so Resized is always raised, and
                // it comes before a Moved from the same fact.
                std::vector<WindowNotification> raised{
                    Resized{.size = toPhysical(resized.contentSize, scale)}};
                if (resized.outerPosition) {
                    for (auto& moved : moveCheck(*resized.outerPosition, scale)) {
                        raised.push_back(std::move(moved));
                    }
                }
                return raised;
            },
            [&](const FrameMoved& moved) {
                return moveCheck(moved.outerPosition, checkedScaleFactor(moved.scaleFactor));
            },
            [&](const ScaleFactorRead& read) -> std::vector<WindowNotification> {
                const double scale = checkedScaleFactor(read.scaleFactor);
                // Differences below one unit of double precision are noise from the
                // toolkit's arithmetic, not a new display.
                if (std::fabs(scale - scaleFactor_) < DBL_EPSILON) {
                    return {};
                }
                // Stored only when reported, so later readings are measured against the last
                // reported value and tiny drifts cannot add up unseen.
                scaleFactor_ = scale;
                return {ScaleChanged{.scaleFactor = scale,
                                     .size = toPhysical(read.contentSize, scale)}};
            },
            [](const KeyStatusChanged& status) -> std::vector<WindowNotification> {
                return {Focused{.focused = status.isKey}};
            },
            [&](const DesktopThemeRead& read) -> std::vector<WindowNotification> {
                if (read.theme == theme_) {
                    return {};
                }
                theme_ = read.theme;
                return {ThemeChanged{.theme = read.theme}};
            },
            [](const FileDragEntered& drag) -> std::vector<WindowNotification> {
                return {DragEnter{.paths = pathsFromUriList(drag.uris),
                                  .position = dragPosition(drag.x, drag.y)}};
            },
            [](const FileDragMoved& drag) -> std::vector<WindowNotification> {
                return {DragOver{.position = dragPosition(drag.x, drag.y)}};
            },
            [](const FileDropped& drop) -> std::vector<WindowNotification> {
                return {DragDrop{.paths = pathsFromUriList(drop.uris),
                                 .position = dragPosition(drop.x, drop.y)}};
            },
            [](const FileDragLeft&) -> std::vector<WindowNotification> { return {DragLeave{}}; },
        },
        fact);
}

// The portal's explicit preference outranks the toolkit's settings. An absent value equals neither
// constant, so it falls through like any other number: 0 with the theme name "Adwaita-dark" gives
// Dark. The suffix match is case-sensitive.
Theme themeFromDesktop(std::optional<std::uint32_t> portalColorScheme, bool gtkPrefersDark,
                       std::string_view themeName) {
    constexpr std::uint32_t preferDark = 1;
    constexpr std::uint32_t preferLight = 2;
    if (portalColorScheme == preferDark) {
        return Theme::Dark;
    }
    if (portalColorScheme == preferLight) {
        return Theme::Light;
    }
    return gtkPrefersDark || themeName.ends_with("-dark") ? Theme::Dark : Theme::Light;
}

}  // namespace halvardine::desktop
