#include "desktop/call_budget.hpp"

#include <gtest/gtest.h>

namespace halvardine::desktop {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

TEST(CallBudget, RefusesWhatWouldPassEitherBoundAndTakesMoreOnceBytesAreReleased) {
    CallBudget queued(kQueuedBodyBounds);
    const std::size_t perWebView = kQueuedBodyBounds.perWebView.bytes;
    // One web view fills its own share; another web view still has room.
    EXPECT_TRUE(queued.reserve("a", perWebView - kMiB));
    EXPECT_TRUE(queued.reserve("a", kMiB));
    EXPECT_FALSE(queued.reserve("a", 1));
    EXPECT_TRUE(queued.reserve("b", perWebView));
    // Together they hold all there is: a third web view gets nothing.
    EXPECT_EQ(queued.total().bytes, kQueuedBodyBounds.inAll.bytes);
    EXPECT_FALSE(queued.reserve("c", 1));
    // A refusal counted nothing, and released bytes can be taken again.
    queued.release("a", 16 * kMiB);
    EXPECT_TRUE(queued.reserve("c", 16 * kMiB));
    EXPECT_FALSE(queued.reserve("c", 1));
    // A release of a web view that holds nothing, or more than it holds, changes nothing
    // but its own count.
    queued.release("gone", kMiB);
    queued.release("c", kQueuedBodyBounds.inAll.bytes);
    EXPECT_EQ(queued.total().bytes, kQueuedBodyBounds.inAll.bytes - 16 * kMiB);
    EXPECT_EQ(queued.total().calls, 2u);
}

TEST(CallBudget, CountsCallsAsWellAsBytes) {
    CallBudget waiting(
        {.perWebView = {.calls = 2, .bytes = 100}, .inAll = {.calls = 3, .bytes = 100}});
    EXPECT_TRUE(waiting.reserve("a", 0));
    EXPECT_TRUE(waiting.reserve("a", 0));
    EXPECT_FALSE(waiting.reserve("a", 0)) << "the web view's count is full";
    EXPECT_TRUE(waiting.reserve("b", 10));
    EXPECT_FALSE(waiting.reserve("c", 10)) << "the count of all is full";
    EXPECT_EQ(waiting.total().calls, 3u);
    EXPECT_EQ(waiting.total().bytes, 10u);
    waiting.release("a", 0);
    EXPECT_TRUE(waiting.reserve("c", 10));
    EXPECT_EQ(waiting.total().calls, 3u);
    EXPECT_EQ(waiting.total().bytes, 20u);
}

TEST(CallBudget, ACallLargerThanTheBoundIsRefusedWithoutOverflow) {
    CallBudget queued(kQueuedBodyBounds);
    EXPECT_FALSE(queued.reserve("a", static_cast<std::size_t>(-1)));
    EXPECT_EQ(queued.total().bytes, 0u);
    EXPECT_EQ(queued.total().calls, 0u);
}

}  // namespace
}  // namespace halvardine::desktop
