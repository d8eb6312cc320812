// Label globs of the grant tables.
//
// Input: the pattern on the first line, the label on the second.
//
// Invariants: "*" matches every label; a label matches the glob that escapes each of
// its characters; for patterns without bracket lists the result equals a small
// reference matcher of "*", "?" and "\" escapes; a NUL in either matches nothing,
// since the C matcher would stop reading at it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "policy/command_authority.hpp"

namespace {

using halvardine::fuzz::require;
using halvardine::policy::labelGlobMatches;

std::string escaped(std::string_view label) {
    std::string pattern;
    for (const char c : label) {
        pattern += '\\';
        pattern += c;
    }
    return pattern;
}

// "*", "?" and backslash escapes, without bracket lists, matched by a table of
// prefixes rather than by backtracking. A trailing backslash escapes nothing and matches
// nothing, as in the C library's matcher.
bool referenceMatches(std::string_view pattern, std::string_view label) {
    // matched[j]: the pattern read so far matches the first j characters of the label.
    std::vector<bool> matched(label.size() + 1, false);
    matched[0] = true;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        std::vector<bool> next(label.size() + 1, false);
        const char token = pattern[i];
        if (token == '*') {
            bool any = false;
            for (std::size_t j = 0; j <= label.size(); ++j) {
                any = any || matched[j];
                next[j] = any;
            }
        } else {
            bool anyCharacter = token == '?';
            char literal = token;
            if (token == '\\') {
                if (++i == pattern.size()) {
                    return false;
                }
                literal = pattern[i];
            }
            for (std::size_t j = 0; j < label.size(); ++j) {
                next[j + 1] = matched[j] && (anyCharacter || label[j] == literal);
            }
        }
        matched = std::move(next);
    }
    return matched[label.size()];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Labels and their patterns are short names; long inputs tell nothing more.
    if (size > 256) {
        return 0;
    }
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string pattern(input.substr(0, lineEnd));
    const std::string label(lineEnd == std::string_view::npos ? std::string_view()
                                                              : input.substr(lineEnd + 1));
    const bool matches = labelGlobMatches(pattern, label);
    if (pattern.find('\0') != std::string::npos || label.find('\0') != std::string::npos) {
        require(!matches, "a NUL matches nothing");
        return 0;
    }
    require(labelGlobMatches("*", label), "* matches every label");
    require(labelGlobMatches(escaped(label), label), "a label matches its escaped form");
    if (pattern.find('[') == std::string::npos) {
        require(matches == referenceMatches(pattern, label), "the glob agrees with the reference");
    }
    return 0;
}
