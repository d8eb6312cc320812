#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/built_in_settings.hpp"
#include "desktop/backend_events.hpp"
#include "desktop/file_drag.hpp"

namespace halvardine::desktop {

// Sizes and positions the window reports, in physical whole pixels.
struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

// What a window tells the shell. The lifecycle raises CloseRequested and Destroyed itself
// (the close decision travels beside the value, not in it); the rest come out of
// WindowNotifier below.
struct Resized {
    PhysicalSize size;
    friend bool operator==(const Resized&, const Resized&) = default;
};
struct Moved {
    PhysicalPosition position;
    friend bool operator==(const Moved&, const Moved&) = default;
};
struct CloseRequested {
    friend bool operator==(const CloseRequested&, const CloseRequested&) = default;
};
struct Destroyed {
    friend bool operator==(const Destroyed&, const Destroyed&) = default;
};
struct Focused {
    bool focused = false;
    friend bool operator==(const Focused&, const Focused&) = default;
};
struct ScaleChanged {
    double scaleFactor = 1;
    PhysicalSize size;
    friend bool operator==(const ScaleChanged&, const ScaleChanged&) = default;
};
struct ThemeChanged {
    Theme theme = Theme::Light;
    friend bool operator==(const ThemeChanged&, const ThemeChanged&) = default;
};
struct DragEnter {
    std::vector<std::string> paths;
    DragPosition position;
    friend bool operator==(const DragEnter&, const DragEnter&) = default;
};
struct DragOver {
    DragPosition position;
    friend bool operator==(const DragOver&, const DragOver&) = default;
};
struct DragDrop {
    std::vector<std::string> paths;
    DragPosition position;
    friend bool operator==(const DragDrop&, const DragDrop&) = default;
};
struct DragLeave {
    friend bool operator==(const DragLeave&, const DragLeave&) = default;
};

using WindowNotification =
    std::variant<Resized, Moved, CloseRequested, Destroyed, Focused, ScaleChanged, ThemeChanged,
                 DragEnter, DragOver, DragDrop, DragLeave>;

// Turns the raw facts of one window into its notifications, keeping what is needed to
// suppress those that change nothing: the last reported outer position, the last scale
// factor and the current theme. Lives on the main thread with its window.
//
// A scale factor that is zero, negative, infinite or not a number cannot come from a real
// display; meeting one is a fatal internal error (exit status 101).
class WindowNotifier {
  public:
    explicit WindowNotifier(WindowStart start);

    // The notifications the fact raises, in order (none when it changed nothing).
    std::vector<WindowNotification> observe(const WindowFact& fact);

  private:
    std::vector<WindowNotification> moveCheck(app::LogicalPosition outerPosition,
                                              double scaleFactor);

    std::optional<app::LogicalPosition> lastPosition_;
    double scaleFactor_;
    Theme theme_;
};

}  // namespace halvardine::desktop
