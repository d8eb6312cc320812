#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/call_record.hpp"

// Small pieces of the bridge's wire format, shared by both transports and by
// channels.
namespace halvardine::bridge {

// True when text holds only tab, space and printable ASCII: the header values
// the bridge accepts as text.
bool isVisibleHeaderText(std::string_view text);

enum class LeadingPlus { Rejected, Accepted };

// A decimal unsigned 32-bit number: digits only (after an optional "+" where
// accepted), no sign, no white space, at most 4294967295.
std::optional<std::uint32_t> parseDecimalU32(std::string_view text,
                                             LeadingPlus leadingPlus = LeadingPlus::Rejected);

// JSON text for a value that may hold text of unknown origin: invalid UTF-8 in
// it becomes U+FFFD instead of failing.
std::string dumpLenient(const nlohmann::json& value);

// Whether JSON text may hold an object member named "__proto__", written plainly or
// with escapes. Evaluated as an object literal, such a member sets the object's
// prototype instead of adding a property, so the page would not get the value the text
// stands for: such text must reach the page through JSON.parse. Any "\u" escape counts,
// since it could spell the name; the answer then only takes the slower form.
bool mayHoldProtoMember(std::string_view jsonText);

// The JSON array of a byte string's values, such as [0,255].
std::string byteArrayJson(const Bytes& bytes);

// window.__SHELL_INTERNALS__.runCallback(<id>, <argument>), the script by which
// every answer and channel message reaches the page.
std::string runCallbackScript(std::uint32_t id, std::string_view argument);

}  // namespace halvardine::bridge
