/*
 * Tables of inputs and exact outputs pin down which dropped URIs become local paths and how
 * floating-point pointer positions become whole points.
 */
#include "desktop/file_drag.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace halvardine::desktop {
namespace {

TEST(PathsFromUriList, KeepsDecodedLocalFilesInOrderAndSkipsTheRest) {
    // Seven of the fourteen entries survive. The host may be empty or localhost in either case; an
    // escaped slash or NUL, a broken escape or a path without a leading slash drops the entry. A
    // fragment is cut off, and /dot/../segments/./resolved becomes /segments/resolved.
    const std::vector<std::string> uris{
        "file:///home/ada/report.pdf",
        "https://example.com/picture.png",
        "file:///tmp/with%20space%C3%A9.txt",
        "file://localhost/etc/hosts",
        "FILE:///upper/case/scheme",
        "file://LocalHost/upper/case/host",
        "file://fileserver/share/remote.txt",
        "file:///escaped%2Fslash",
        "file:///nul%00byte",
        "file:///truncated%2",
        "file:///not%zzhex",
        "file:relative/path",
        "file:///literal#hash",
        "file:///dot/../segments/./resolved",
    };
    EXPECT_EQ(pathsFromUriList(uris),
              (std::vector<std::string>{"/home/ada/report.pdf", "/tmp/with space\xC3\xA9.txt",
                                        "/etc/hosts", "/upper/case/scheme", "/upper/case/host",
                                        "/literal", "/segments/resolved"}));
    EXPECT_TRUE(pathsFromUriList(std::vector<std::string>{"https://example.com/"}).empty());
}

TEST(DragPosition, CutsToWholePointsSaturatedToI32) {
    // A double holds both 32-bit limits exactly, so the saturated results compare without
    // rounding.
    constexpr double maxI32 = std::numeric_limits<std::int32_t>::max();
    constexpr double minI32 = std::numeric_limits<std::int32_t>::min();
    struct Row {
        double x;
        double y;
        DragPosition expected;
    };
    // 1.9 and -1.9 become 1 and -1, so the cut goes towards zero and is not a floor. NaN becomes
    // 0.
    for (const Row& row : {
             Row{12, 34, {12, 34}},
             Row{1.9, -1.9, {1, -1}},
             Row{1e12, -1e12, {maxI32, minI32}},
             Row{std::numeric_limits<double>::quiet_NaN(),
                 std::numeric_limits<double>::infinity(),
                 {0, maxI32}},
         }) {
        EXPECT_EQ(dragPosition(row.x, row.y), row.expected) << row.x << ", " << row.y;
    }
}

}  // namespace
}  // namespace halvardine::desktop
