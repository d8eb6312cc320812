/*
 * Stateless helpers that check and parse incoming text and write the JSON and script text sent to
 * the page.
 */
#include "bridge/wire_format.hpp"

#include <charconv>

namespace halvardine::bridge {

// Empty text passes, while any byte from 0x80 up fails, so UTF-8 beyond ASCII is refused.
bool isVisibleHeaderText(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte != '\t' && (byte < 0x20 || byte > 0x7e)) {
            return false;
        }
    }
    return true;
}

std::optional<std::uint32_t> parseDecimalU32(std::string_view text, LeadingPlus leadingPlus) {
    if (leadingPlus == LeadingPlus::Accepted && text.starts_with('+')) {
        // Only one plus is dropped: "+5" gives 5, while "+" and "++5" fail below.
        text.remove_prefix(1);
    }
    // from_chars takes no sign for an unsigned type and reports overflow; it stops
    // at the first non-digit, so the whole text must have been used.
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Empty text and 4294967296 set error, "12a" stops before the end, and "007" is accepted as 7.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::string dumpLenient(const nlohmann::json& value) {
    // The -1 keeps the text on one line, and false leaves non-ASCII characters unescaped.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool mayHoldProtoMember(std::string_view jsonText) {
    // This is a plain text search, so the name inside a string value counts too.
    return jsonText.find("__proto__") != std::string_view::npos ||
           jsonText.find("\\u") != std::string_view::npos;
}

std::string byteArrayJson(const Bytes& bytes) {
    std::string text;
    // A value takes at most three digits and a comma: [255,255] needs 9 of the 10 characters
    // reserved.
    text.reserve(bytes.size() * 4 + 2);
    text += '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) {
            text += ',';
        }
        text += std::to_string(bytes[i]);
    }
    text += ']';
    return text;
}

std::string runCallbackScript(std::uint32_t id, std::string_view argument) {
    std::string script = "window.__SHELL_INTERNALS__.runCallback(";
    // The id has at most 10 digits, and the separator and closing parenthesis add 3, so 16 is
    // enough.
    script.reserve(script.size() + argument.size() + 16);
    script += std::to_string(id);
    script += ", ";
    // The argument goes in unescaped and must already be a script expression, such as the output
    // of byteArrayJson.
    script += argument;
    script += ')';
    return script;
}

}  // namespace halvardine::bridge
