#pragma once

#include <cstdint>
#include <span>

namespace halvardine::app {

// The default window icon: 32 x 32 pixels of straight-alpha RGBA, rows top to
// bottom, 4,096 bytes compiled into the program from window_icon.rgba.
struct WindowIcon {
    static constexpr int kWidth = 32;
    static constexpr int kHeight = 32;
    std::span<const std::uint8_t> rgba;
};

WindowIcon defaultWindowIcon();

}  // namespace halvardine::app
