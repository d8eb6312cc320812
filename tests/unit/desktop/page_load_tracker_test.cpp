/*
 * Pins down how PageLoadTracker holds scripts back until a page first commits. While no load has
 * committed, runWhenFirstCommitted keeps the script and returns nothing; the first call to
 * committed hands the kept scripts back in the order they came. The hook given to the constructor
 * is optional and is told of each start and finish.
 */
#include "desktop/page_load_tracker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvardine::desktop {
namespace {

TEST(PageLoadTracker, ScriptsWaitForTheFirstCommitOnlyAndTheHookSeesEachLoad) {
    std::vector<std::string> log;
    PageLoadTracker tracker([&](std::string_view address, PageLoadEvent event) {
        log.push_back((event == PageLoadEvent::Started ? "started " : "finished ") +
                      std::string(address));
    });

    EXPECT_EQ(tracker.runWhenFirstCommitted("first()"), std::nullopt);
    EXPECT_EQ(tracker.runWhenFirstCommitted("second()"), std::nullopt);
    EXPECT_FALSE(tracker.hasCommitted());

    EXPECT_EQ(tracker.committed("https://app.example.com/desktop"),
              (std::vector<std::string>{"first()", "second()"}));
    EXPECT_EQ(log, (std::vector<std::string>{"started https://app.example.com/desktop"}));
    EXPECT_TRUE(tracker.hasCommitted());

    EXPECT_EQ(tracker.runWhenFirstCommitted("third()"), "third()");
    tracker.finished("https://app.example.com/desktop");
    // The list is empty because first() and second() were given out at the first commit and
    // third() went straight back to its caller. The hook still hears of this load.
    EXPECT_TRUE(tracker.committed("https://elsewhere.example.org/").empty());
    EXPECT_EQ(log, (std::vector<std::string>{"started https://app.example.com/desktop",
                                             "finished https://app.example.com/desktop",
                                             "started https://elsewhere.example.org/"}));
}

TEST(PageLoadTracker, WorksWithoutAHook) {
    PageLoadTracker tracker;
    EXPECT_EQ(tracker.runWhenFirstCommitted("x()"), std::nullopt);
    EXPECT_EQ(tracker.committed("about:blank"), (std::vector<std::string>{"x()"}));
    tracker.finished("about:blank");
}

}  // namespace
}  // namespace halvardine::desktop
