#pragma once

#include <cstddef>
#include <string>

// UTF-8 as the readers of page text check it and write it.
namespace halvardine::url {

// What the first byte of a UTF-8 sequence announces: how many bytes the sequence has, and
// the range its second byte must fall in, which rules out overlong forms, surrogates and
// values above U+10FFFF; every later byte lies in 0x80 to 0xBF. The length is 1 for
// ASCII, and 0 for a byte that starts no sequence.
struct Utf8Lead {
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
};

constexpr Utf8Lead utf8Lead(unsigned char lead) {
    if (lead < 0x80) {
        return {.length = 1};
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {.length = 2};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return {.length = 3,
                .low = static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                .high = static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return {.length = 4,
                .low = static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                .high = static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
    }
    return {};
}

// Appends one code point as UTF-8. A surrogate gets the three bytes the scheme would give
// it, which no well-formed text holds.
inline void appendUtf8(std::string& text, char32_t codePoint) {
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | (codePoint >> 6));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | (codePoint >> 12));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (codePoint >> 18));
        text += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace halvardine::url
