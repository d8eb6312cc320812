// Reports of the shell's key script, read into page keys and judged as history keys.
//
// Input: what the key script posts, a JSON object naming a key, the modifiers held and
// whether the page cancelled it.
//
// Invariants: a text longer than the bound is never a key; a key read holds exactly what
// the object said; a history step is only ever taken for a key the page let go by.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "desktop/page_keys.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvardine;
    using fuzz::require;
    using nlohmann::json;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto key = desktop::readPageKey(input);
    if (!key) {
        return 0;
    }
    require(input.size() <= desktop::kMaxPageKeyBytes, "a key comes from a short text");
    const json report = json::parse(input);
    require(report.at("key").get<std::string>() == key->key &&
                report.at("ctrl").get<bool>() == key->ctrl &&
                report.at("shift").get<bool>() == key->shift &&
                report.at("alt").get<bool>() == key->alt &&
                report.at("meta").get<bool>() == key->meta &&
                report.at("cancelled").get<bool>() == key->cancelled,
            "the key is the report's");
    require(!desktop::historyStepFor(*key) || !key->cancelled,
            "a cancelled key never moves through history");
    return 0;
}
