#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "bridge/header_map.hpp"
#include "url/url.hpp"

namespace halvardine::bridge {

using Bytes = std::vector<std::uint8_t>;

// A call's JSON arguments as the page wrote them: the text of one JSON value, checked
// (bridge/json_check.hpp) and carried on as it came. No command the gate lets through
// reads arguments, so none is spent on building a value; one that needs a value builds
// it from the text.
struct JsonText {
    std::string text;
    bool operator==(const JsonText&) const = default;
};

// A call's arguments: JSON text, or the raw bytes of an octet-stream request.
using CallBody = std::variant<JsonText, Bytes>;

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
