#include "desktop/page_responsiveness.hpp"

#include <gtest/gtest.h>

namespace halvardine::desktop {
namespace {

TEST(PageResponsiveness, PromptsOnlyWhenAStretchOfUnresponsivenessRunsItsCourse) {
    PageResponsiveness subject;
    const unsigned first = subject.unresponsive();
    // The engine says it again within the same stretch: the stretch goes on.
    EXPECT_EQ(subject.unresponsive(), first);
    EXPECT_TRUE(subject.patienceRanOut(first));
    EXPECT_TRUE(subject.prompting());
    // Its check cannot prompt twice.
    EXPECT_FALSE(subject.patienceRanOut(first));
    // The page answers: the prompt is taken away.
    EXPECT_TRUE(subject.responsive());
    EXPECT_FALSE(subject.prompting());

    // A stretch that ends before its patience runs out never prompts, even when the page
    // stops answering again before the old check runs.
    const unsigned brief = subject.unresponsive();
    EXPECT_FALSE(subject.responsive());
    const unsigned next = subject.unresponsive();
    EXPECT_FALSE(subject.patienceRanOut(brief));
    EXPECT_TRUE(subject.patienceRanOut(next));
}

TEST(PageResponsiveness, WaitAsksAgainOnlyAfterAnotherStretch) {
    PageResponsiveness subject;
    const unsigned stretch = subject.unresponsive();
    ASSERT_TRUE(subject.patienceRanOut(stretch));
    const unsigned again = subject.waitChosen();
    EXPECT_FALSE(subject.prompting());
    // The old stretch's check, should it run late, asks nothing.
    EXPECT_FALSE(subject.patienceRanOut(stretch));
    EXPECT_TRUE(subject.patienceRanOut(again));

    // Once the page answered, a waited stretch asks nothing.
    const unsigned waited = subject.waitChosen();
    subject.responsive();
    EXPECT_FALSE(subject.patienceRanOut(waited));

    // A reload, or the process's end, forgets the stretch.
    const unsigned before = subject.unresponsive();
    subject.reset();
    EXPECT_FALSE(subject.patienceRanOut(before));
    EXPECT_FALSE(subject.responsive());
}

}  // namespace
}  // namespace halvardine::desktop
