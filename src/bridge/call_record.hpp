#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "bridge/header_map.hpp"
#include "url/url.hpp"

namespace halvardine::bridge {

using Bytes = std::vector<std::uint8_t>;

// A call's arguments: a JSON value, or the raw bytes of an octet-stream request.
using CallBody = std::variant<nlohmann::json, Bytes>;

// One page call as either transport hands it to the gate.
struct CallRecord {
    std::string commandKey;
    std::uint32_t successCallback = 0;
    std::uint32_t errorCallback = 0;
    url::Url pageUrl;
    CallBody body;
    HeaderMap headers;
    std::string invokeKey;
};

}  // namespace halvardine::bridge
