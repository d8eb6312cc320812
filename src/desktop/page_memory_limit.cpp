#include <algorithm>

#include "desktop/backend_decisions.hpp"

namespace halvardine::desktop {
namespace {

constexpr std::uint64_t kFloorMegabytes = 1024;
constexpr std::uint64_t kCapMegabytes = 4096;
// Looking costs the engine a read of the process's memory figures; a page that grows
// fast can pass the limit by what it allocates between two looks.
constexpr std::chrono::seconds kPollInterval{5};
constexpr std::chrono::seconds kDeveloperPollInterval{1};

}  // namespace

PageMemoryLimit pageMemoryLimit(std::uint64_t physicalMegabytes, std::uint64_t developerMegabytes) {
    if (developerMegabytes != 0) {
        return {.megabytes = developerMegabytes, .pollInterval = kDeveloperPollInterval};
    }
    const std::uint64_t sized = std::clamp(physicalMegabytes / 2, kFloorMegabytes, kCapMegabytes);
    // A machine whose memory cannot be read gets the floor.
    const std::uint64_t most = physicalMegabytes != 0 ? physicalMegabytes / 4 * 3 : sized;
    return {.megabytes = std::min(sized, most), .pollInterval = kPollInterval};
}

}  // namespace halvardine::desktop
