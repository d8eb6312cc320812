#include "app/window_icon.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace halvardine::app {
namespace {

std::uint8_t alphaAt(const WindowIconImage& image, int x, int y) {
    return image.rgba[static_cast<std::size_t>((y * image.size + x) * 4 + 3)];
}

TEST(WindowIcon, HoldsEverySizeAWindowListAsksForSmallestFirst) {
    std::vector<int> sizes;
    for (const WindowIconImage& image : defaultWindowIcon().images) {
        sizes.push_back(image.size);
        EXPECT_EQ(image.rgba.size(), static_cast<std::size_t>(image.size * image.size * 4))
            << image.size;
    }
    EXPECT_EQ(sizes, (std::vector<int>{16, 32, 48, 64, 128, 256}));
}

TEST(WindowIcon, EachSizeHasTransparentRoundedCornersAndAnOpaqueMiddle) {
    // A corner scaled down keeps a trace of the pixels beside it, too faint to see.
    constexpr std::uint8_t kClear = 16;
    for (const WindowIconImage& image : defaultWindowIcon().images) {
        const int last = image.size - 1;
        for (const auto& [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}}) {
            EXPECT_LT(alphaAt(image, x, y), kClear) << image.size << " at " << x << "," << y;
        }
        EXPECT_EQ(alphaAt(image, image.size / 2, image.size / 2), 255) << image.size;
    }
}

TEST(WindowIcon, EdgesAreStraightAlphaNotPremultiplied) {
    // GdkPixbuf and the other consumers take straight alpha: premultiplied pixels would
    // give the rounded corners a dark fringe. Premultiplied, no channel exceeds alpha;
    // the bright gradient behind a half-covered corner pixel does, at every size, the
    // scaled ones too.
    for (const WindowIconImage& image : defaultWindowIcon().images) {
        bool brighterThanItsAlpha = false;
        for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
            const std::uint8_t alpha = image.rgba[i + 3];
            if (alpha > 0 && alpha < 128 &&
                std::max({image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]}) > alpha) {
                brighterThanItsAlpha = true;
            }
        }
        EXPECT_TRUE(brighterThanItsAlpha) << image.size;
    }
}

}  // namespace
}  // namespace halvardine::app
