/*
 * Keeps headers in slots by arrival and finds them through a lower-case index that points at the
 * current slot of each name.
 */
#include "bridge/header_map.hpp"

#include "url/ascii.hpp"

namespace halvardine::bridge {

void HeaderMap::set(std::string name, std::string value) {
    auto [found, added] = index_.try_emplace(url::toLowerAscii(name), slots_.size());
    if (!added) {
        // Setting A, B, then a leaves the slots empty, B, a, with the index entry for a at 2.
        slots_[found->second].reset();
        found->second = slots_.size();
    }
    slots_.emplace_back(Entry{std::move(name), std::move(value)});
}

std::optional<std::string_view> HeaderMap::get(std::string_view name) const {
    const auto found = index_.find(url::toLowerAscii(name));
    if (found == index_.end()) {
        return std::nullopt;
    }
    // The index never points at an emptied slot, so the slot needs no check.
    return std::string_view(slots_[found->second]->second);
}

std::vector<HeaderMap::Entry> HeaderMap::entries() const {
    std::vector<Entry> held;
    held.reserve(index_.size());
    for (const auto& slot : slots_) {
        if (slot) {
            held.push_back(*slot);
        }
    }
    return held;
}

}  // namespace halvardine::bridge
