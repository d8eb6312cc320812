#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvardine::app {

// A version as Semantic Versioning 2.0.0 defines it.
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> preRelease;
    std::vector<std::string> build;

    // Strict parse: no leading zeros in numbers or numeric pre-release identifiers,
    // no empty identifiers, numbers within 64 bits, nothing before or after.
    static std::optional<SemanticVersion> parse(std::string_view text);

    // The canonical text form, e.g. "1.2.3-rc.1+build.5".
    std::string toString() const;

    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

}  // namespace halvardine::app
