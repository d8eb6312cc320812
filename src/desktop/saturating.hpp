#pragma once

#include <cmath>
#include <limits>

namespace halvardine::desktop {

// A coordinate or size the toolkit reported, clamped to the range of Integer so that a
// whole-numbered result always fits it; a value that is not a number becomes 0. The
// caller picks the rounding, before or after.
template <class Integer>
double clampToRangeOf(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    constexpr double lowest = std::numeric_limits<Integer>::min();
    constexpr double highest = std::numeric_limits<Integer>::max();
    return std::fmin(std::fmax(value, lowest), highest);
}

}  // namespace halvardine::desktop
