#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

// What the fuzz targets share: a check that stops the run with a message when an
// invariant breaks (libFuzzer keeps the input as a finding), and the text rules
// the invariants are written in.
namespace halvardine::fuzz {

// Not assert(): the targets are built with NDEBUG, and a broken invariant must
// stop the run in every build.
inline void require(bool holds, std::string_view what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(what.size()),
                     what.data());
        std::abort();
    }
}

// Whether text is well-formed UTF-8: no stray continuation bytes, overlong forms,
// surrogates or values past U+10FFFF.
inline bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t needed = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + needed >= text.size()) {
            return false;  // the sequence is cut short by the end of the text
        }
        for (std::size_t k = 1; k <= needed; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) {
                return false;
            }
        }
        i += needed + 1;
    }
    return true;
}

}  // namespace halvardine::fuzz
