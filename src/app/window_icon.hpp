#pragma once

#include <cstdint>
#include <span>

namespace halvardine::app {

// One image of the window icon: size x size pixels of straight-alpha RGBA, rows top to
// bottom, nothing between them.
struct WindowIconImage {
    int size = 0;
    std::span<const std::uint8_t> rgba;
};

// The default window icon: the logo at every size a window list asks for, 16 to 256
// pixels, smallest first, so that docks, task bars and window switchers each find one
// they need not scale. The build makes them from the PNGs the package ships.
struct WindowIcon {
    std::span<const WindowIconImage> images;
};

WindowIcon defaultWindowIcon();

}  // namespace halvardine::app
