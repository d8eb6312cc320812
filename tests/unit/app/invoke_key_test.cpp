#include "app/invoke_key.hpp"

#include <gtest/gtest.h>

namespace halvardine::app {
namespace {

TEST(Z85, EncodesKnownVectors) {
    std::array<std::uint8_t, 16> bytes{};
    EXPECT_EQ(encodeZ85(bytes), std::string(20, '0'));
    // The reference vector of the Z85 format: 86 4F D2 6F B5 59 F7 5B is "HelloWorld".
    bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1};
    EXPECT_EQ(encodeZ85(bytes), "HelloWorld%nSc000001");
}

TEST(InvokeKey, IsTwentyAlphabetCharactersAndNewEachTime) {
    const std::string first = drawInvokeKey();
    const std::string second = drawInvokeKey();
    EXPECT_EQ(first.size(), 20u);
    EXPECT_NE(first, second);
    for (const char c : first + second) {
        EXPECT_NE(kZ85Alphabet.find(c), std::string_view::npos) << c;
    }
}

}  // namespace
}  // namespace halvardine::app
