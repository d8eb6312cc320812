#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace halvardine::app {

inline constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Z85 text of 16 bytes: four big-endian 32-bit groups, five base-85 digits each.
std::string encodeZ85(const std::array<std::uint8_t, 16>& bytes);

// Draws this launch's invoke key: 16 bytes from getentropy, as 20 Z85 characters.
// A failing random source is fatal (exit 101), since a guessable key is no key.
std::string drawInvokeKey();

}  // namespace halvardine::app
