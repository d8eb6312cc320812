/*
 * Checks that the strict parser takes well-formed semantic versions, prints them back unchanged,
 * and refuses everything else in the list.
 */
#include "app/semantic_version.hpp"

#include <gtest/gtest.h>

namespace halvardine::app {
namespace {

TEST(SemanticVersion, ParsesAndPrintsCanonicalForms) {
    // Build parts may have leading zeros, as in 001. The long number is the largest that 64 bits
    // hold.
    for (const char* text : {"0.1.0", "1.2.3-rc.1+build.5", "1.0.0-alpha-1.0.x-y", "1.0.0+001.0a",
                             "18446744073709551615.0.0", "1.0.0-0.3.7"}) {
        const auto version = SemanticVersion::parse(text);
        ASSERT_TRUE(version) << text;
        EXPECT_EQ(version->toString(), text);
    }
    const auto version = SemanticVersion::parse("0.1.0");
    EXPECT_EQ(version->major, 0u);
    EXPECT_EQ(version->minor, 1u);
    EXPECT_EQ(version->patch, 0u);
    EXPECT_TRUE(version->preRelease.empty());
    EXPECT_TRUE(version->build.empty());
}

TEST(SemanticVersion, RejectsWhatTheStandardForbids) {
    // 18446744073709551616 is one more than 64 bits hold and must fail, not wrap to 0. A numeric
    // pre-release part such as 01 may have no leading zero.
    for (const char* text :
         {"", "1", "1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.03", "18446744073709551616.0.0",
          "1.2.3-", "1.2.3-01", "1.2.3-a..b", "1.2.3+", "1.2.3+a..b", "1.2.3-a_b", "v1.2.3",
          " 1.2.3", "1.2.3 ", "-1.2.3", "1.2.3-+a"}) {
        EXPECT_FALSE(SemanticVersion::parse(text)) << text;
    }
}

}  // namespace
}  // namespace halvardine::app
