#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvardine::bridge {

// Request headers in arrival order. Names compare without regard to ASCII case,
// as HTTP header names do; set() replaces every earlier header of the same name.
class HeaderMap {
  public:
    void set(std::string name, std::string value);
    std::optional<std::string_view> get(std::string_view name) const;
    const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

  private:
    std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace halvardine::bridge
