#include "bridge/header_map.hpp"

#include <algorithm>

namespace halvardine::bridge {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

void HeaderMap::set(std::string name, std::string value) {
    std::erase_if(entries_,
                  [&](const auto& entry) { return equalsIgnoringAsciiCase(entry.first, name); });
    entries_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string_view> HeaderMap::get(std::string_view name) const {
    for (const auto& [entryName, value] : entries_) {
        if (equalsIgnoringAsciiCase(entryName, name)) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace halvardine::bridge
