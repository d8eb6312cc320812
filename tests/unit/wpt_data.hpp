#pragma once

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>

namespace halvardine::testing {

// Reads one of the web platform tests' data files kept in tests/data/wpt.
//
// A few entries carry a lone UTF-16 surrogate as a JSON escape. A browser turns
// such a string into scalar values (U+FFFD for the lone surrogate) before its URL
// code ever sees it, and a UTF-8 reader cannot hold one at all, so the same
// replacement is made here, in the text, before the JSON is read.
inline nlohmann::json loadWptData(std::string_view fileName) {
    std::ifstream file(std::string(HALVARDINE_WPT_DATA_DIR) + "/" + std::string(fileName));
    std::stringstream text;
    text << file.rdbuf();
    static const std::regex pair(R"(\\u[dD][89abAB][0-9a-fA-F]{2}\\u[dD][c-fC-F][0-9a-fA-F]{2})");
    static const std::regex lone(R"(\\u[dD][89a-fA-F][0-9a-fA-F]{2})");
    std::string source = text.str();
    std::string result;
    std::size_t copied = 0;
    // Pairs stay; every surrogate escape outside a pair becomes U+FFFD.
    for (std::sregex_iterator it(source.begin(), source.end(), lone), end; it != end; ++it) {
        const auto position = static_cast<std::size_t>(it->position());
        if (position < copied) {
            continue;
        }
        if (std::regex_match(source.substr(position, 12), pair)) {
            result.append(source, copied, position + 12 - copied);
            copied = position + 12;
            continue;
        }
        result.append(source, copied, position - copied);
        result += "\\uFFFD";
        copied = position + 6;
    }
    result.append(source, copied);
    return nlohmann::json::parse(result);
}

}  // namespace halvardine::testing
