/*
 * Wraps embedded pixel data in views, so handing out the icon copies no pixels.
 */
#include "app/window_icon.hpp"

#include <array>
#include <string_view>

#include "embedded_assets.hpp"

namespace halvardine::app {
namespace {

// Size 16 calls for 16 * 16 * 4 = 1024 bytes.
WindowIconImage imageOf(int size, std::string_view bytes) {
    return {.size = size,
            .rgba = {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}};
}

}  // namespace

WindowIcon defaultWindowIcon() {
    // Static because the returned span points into this array after the call ends.
    static const std::array<WindowIconImage, 6> images = {
        imageOf(16, assets::kWindowIcon16Rgba),   imageOf(32, assets::kWindowIcon32Rgba),
        imageOf(48, assets::kWindowIcon48Rgba),   imageOf(64, assets::kWindowIcon64Rgba),
        imageOf(128, assets::kWindowIcon128Rgba), imageOf(256, assets::kWindowIcon256Rgba),
    };
    return WindowIcon{images};
}

}  // namespace halvardine::app
