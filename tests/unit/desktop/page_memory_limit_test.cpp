#include <gtest/gtest.h>

#include "desktop/backend_decisions.hpp"

namespace halvardine::desktop {
namespace {

TEST(PageMemoryLimit, IsSizedFromTheMachineWithinAFloorACapAndThreeQuartersOfIt) {
    using std::chrono::seconds;
    struct Case {
        std::uint64_t physical;
        std::uint64_t developer;
        PageMemoryLimit limit;
    };
    const Case cases[] = {
        {8192, 0, {4096, seconds(5)}},    // half
        {4096, 0, {2048, seconds(5)}},    // half
        {65536, 0, {4096, seconds(5)}},   // the cap
        {1800, 0, {1024, seconds(5)}},    // the floor
        {1024, 0, {768, seconds(5)}},     // never the whole machine
        {0, 0, {1024, seconds(5)}},       // unknown: the floor
        {65536, 300, {300, seconds(1)}},  // a test build's own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.physical << " MB, developer " << c.developer);
        EXPECT_EQ(pageMemoryLimit(c.physical, c.developer), c.limit);
    }
}

}  // namespace
}  // namespace halvardine::desktop
