#include "app/window_icon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

namespace halvardine::app {
namespace {

std::uint8_t alphaAt(const WindowIcon& icon, int x, int y) {
    return icon.rgba[static_cast<std::size_t>((y * WindowIcon::kWidth + x) * 4 + 3)];
}

TEST(WindowIcon, IsThirtyTwoByThirtyTwoRgba) {
    EXPECT_EQ(defaultWindowIcon().rgba.size(), 4096u);
}

TEST(WindowIcon, HasTransparentRoundedCornersAndAnOpaqueMiddle) {
    const WindowIcon icon = defaultWindowIcon();
    ASSERT_EQ(icon.rgba.size(), 4096u);
    constexpr int kLast = WindowIcon::kWidth - 1;
    EXPECT_EQ(alphaAt(icon, 0, 0), 0);
    EXPECT_EQ(alphaAt(icon, kLast, 0), 0);
    EXPECT_EQ(alphaAt(icon, 0, kLast), 0);
    EXPECT_EQ(alphaAt(icon, kLast, kLast), 0);
    EXPECT_EQ(alphaAt(icon, WindowIcon::kWidth / 2, WindowIcon::kHeight / 2), 255);
}

TEST(WindowIcon, EdgesAreStraightAlphaNotPremultiplied) {
    // GdkPixbuf and the other consumers take straight alpha: premultiplied pixels would
    // give the rounded corners a dark fringe. Premultiplied, no channel exceeds alpha;
    // the bright gradient behind a half-covered corner pixel does.
    const WindowIcon icon = defaultWindowIcon();
    bool brighterThanItsAlpha = false;
    for (std::size_t i = 0; i + 3 < icon.rgba.size(); i += 4) {
        const std::uint8_t alpha = icon.rgba[i + 3];
        if (alpha > 0 && alpha < 128 &&
            std::max({icon.rgba[i], icon.rgba[i + 1], icon.rgba[i + 2]}) > alpha) {
            brighterThanItsAlpha = true;
        }
    }
    EXPECT_TRUE(brighterThanItsAlpha);
}

}  // namespace
}  // namespace halvardine::app
