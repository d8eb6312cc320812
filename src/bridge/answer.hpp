#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "bridge/call_record.hpp"

namespace halvardine::bridge {

// The answer to one call: exactly one per call, or none when the gate drops it.
struct OkJson {
    std::string jsonText;  // the result's JSON text, passed on without re-parsing
};
struct OkRaw {
    Bytes bytes;
};
struct ErrorJson {
    nlohmann::json value;  // the shell's own refusals are JSON strings
};
using Answer = std::variant<OkJson, OkRaw, ErrorJson>;

inline Answer errorMessage(std::string message) {
    return ErrorJson{nlohmann::json(std::move(message))};
}

}  // namespace halvardine::bridge
