#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Fuzz inputs that stand for several values are written as text, so that the seed
// corpus can be read and the dictionaries' tokens land where they mean something:
// lines separated by "\n", and after a first empty line, a free-form rest.
namespace halvardine::fuzz {

struct Lines {
    std::vector<std::string_view> lines;  // before the first empty line
    std::string_view rest;                // everything after it
};

inline Lines splitLines(std::string_view text) {
    Lines result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty()) {
            result.rest = text;
            return result;
        }
        result.lines.push_back(line);
    }
    return result;
}

// "Name: value" (the space after the colon is optional); a line without a colon is a
// name with an empty value.
inline std::pair<std::string, std::string> headerLine(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) {
        return {std::string(line), std::string()};
    }
    std::string_view value = line.substr(colon + 1);
    if (value.starts_with(' ')) {
        value.remove_prefix(1);
    }
    return {std::string(line.substr(0, colon)), std::string(value)};
}

// What the page's encodeURIComponent makes of a command key: every byte outside
// A-Z a-z 0-9 - _ . ! ~ * ' ( ) as %XX.
inline std::string encodeUriComponent(std::string_view text) {
    constexpr std::string_view kUnreserved = "-_.!~*'()";
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || kUnreserved.find(c) != std::string_view::npos;
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xF];
        }
    }
    return encoded;
}

inline bool isAllDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace halvardine::fuzz
