#include "bridge/header_map.hpp"

#include <algorithm>

#include "url/ascii.hpp"
#include "url/url.hpp"

namespace halvardine::bridge {

void HeaderMap::set(std::string name, std::string value) {
    std::erase_if(entries_, [&](const auto& entry) {
        return url::equalsIgnoringAsciiCase(entry.first, name);
    });
    entries_.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string_view> HeaderMap::get(std::string_view name) const {
    for (const auto& [entryName, value] : entries_) {
        if (url::equalsIgnoringAsciiCase(entryName, name)) {
            return value;
        }
    }
    return std::nullopt;
}

}  // namespace halvardine::bridge
