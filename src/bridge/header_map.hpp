#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace halvardine::bridge {

// The most headers one call may carry, on either transport. The page's own calls send
// five or six and the engine adds about as many; a page that sends thousands wants
// only to make the shell work, so such a call is refused before its headers are read.
inline constexpr std::size_t kMaxCallHeaders = 128;

// Request headers in arrival order. Names compare without regard to ASCII case,
// as HTTP header names do; set() replaces every earlier header of the same name.
// Both set() and get() take time in proportion to the name, not to the number of
// headers already held: any page chooses how many headers it sends.
class HeaderMap {
  public:
    using Entry = std::pair<std::string, std::string>;

    void set(std::string name, std::string value);
    std::optional<std::string_view> get(std::string_view name) const;
    // The headers held, in the order they were set.
    std::vector<Entry> entries() const;
    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }

  private:
    // Every header ever set, in order; a replaced one stays in place with its slot
    // marked unused, so that replacing costs no move of the ones after it.
    std::vector<std::optional<Entry>> slots_;
    // The slot of each name held, by its lower-case form.
    std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace halvardine::bridge
