#pragma once

#include <chrono>
#include <cstdint>

namespace halvardine::desktop {

// How much memory the page's process may use before the engine ends it, and how often
// the engine looks.
struct PageMemoryLimit {
    std::uint64_t megabytes = 0;
    std::chrono::seconds pollInterval{0};
    friend bool operator==(const PageMemoryLimit&, const PageMemoryLimit&) = default;
};

// The limit for a machine with this much physical memory: half of it, at least 1 GB so
// that a large document still fits and at most 4 GB, and never more than three quarters
// of the machine, so that a page can never take the whole of it. A developer build may
// give its own limit (non-zero), low enough for a test page to reach quickly; the engine
// then looks every second rather than every five.
PageMemoryLimit pageMemoryLimit(std::uint64_t physicalMegabytes,
                                std::uint64_t developerMegabytes = 0);

}  // namespace halvardine::desktop
