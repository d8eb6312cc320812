// Semantic versions.
//
// Invariants: the parse is strict, so an accepted text is already the canonical form
// and reads back as the same version.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/semantic_version.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using halvardine::app::SemanticVersion;
    using halvardine::fuzz::require;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto version = SemanticVersion::parse(text);
    if (!version) {
        return 0;
    }
    const std::string canonical = version->toString();
    require(canonical == text, "an accepted version is its own canonical form");
    require(SemanticVersion::parse(canonical) == version, "a version reads back as itself");
    return 0;
}
