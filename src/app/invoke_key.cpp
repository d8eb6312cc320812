/*
 * Spells 16 bytes of kernel randomness as 20 printable characters, ending the process when the
 * random source fails.
 */
#include "app/invoke_key.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "app/fatal.hpp"

namespace halvardine::app {

std::string encodeZ85(const std::array<std::uint8_t, 16>& bytes) {
    std::string text;
    text.reserve(20);
    for (std::size_t group = 0; group < 4; ++group) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            value = (value << 8) | bytes[group * 4 + i];
        }
        // Five digits hold any 32-bit group, since 85^5 exceeds 2^32. Remainders come lowest
        // first, hence the fill from the right: 86 gives 00011.
        char digits[5];
        for (int i = 4; i >= 0; --i) {
            digits[i] = kZ85Alphabet[value % 85];
            value /= 85;
        }
        text.append(digits, 5);
    }
    return text;
}

std::string drawInvokeKey() {
    std::array<std::uint8_t, 16> bytes{};
    if (getentropy(bytes.data(), bytes.size()) != 0) {
        // Saved at once, because building the message may change errno.
        const int error = errno;
        fatal(std::string("getentropy failed: ") + std::strerror(error) + " (os error " +
              std::to_string(error) + ")");
    }
    return encodeZ85(bytes);
}

}  // namespace halvardine::app
