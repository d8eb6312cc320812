#include "desktop/queued_bodies.hpp"

#include <gtest/gtest.h>

namespace halvardine::desktop {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(QueuedBodies, RefusesWhatWouldPassEitherBoundAndTakesMoreOnceBytesAreReleased) {
    QueuedBodies queued;
    // One web view fills its own share; another web view still has room.
    EXPECT_TRUE(queued.reserve("a", kMaxQueuedBytesPerWebView - kMiB));
    EXPECT_TRUE(queued.reserve("a", kMiB));
    EXPECT_FALSE(queued.reserve("a", 1));
    EXPECT_TRUE(queued.reserve("b", kMaxQueuedBytesPerWebView));
    // Together they hold all there is: a third web view gets nothing.
    EXPECT_EQ(queued.total(), kMaxQueuedBytes);
    EXPECT_FALSE(queued.reserve("c", 1));
    // A refusal counted nothing, and released bytes can be taken again.
    queued.release("a", 16 * kMiB);
    EXPECT_TRUE(queued.reserve("c", 16 * kMiB));
    EXPECT_FALSE(queued.reserve("c", 1));
    // A release of a web view that holds nothing, or more than it holds, changes nothing
    // but its own count.
    queued.release("gone", kMiB);
    queued.release("c", kMaxQueuedBytes);
    EXPECT_EQ(queued.total(), kMaxQueuedBytes - 16 * kMiB);
}

TEST(QueuedBodies, ABodyLargerThanTheBoundIsRefusedWithoutOverflow) {
    QueuedBodies queued;
    EXPECT_FALSE(queued.reserve("a", static_cast<std::size_t>(-1)));
    EXPECT_EQ(queued.total(), 0u);
}

}  // namespace
}  // namespace halvardine::desktop
