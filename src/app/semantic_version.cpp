/*
 * Reads version text into numbers and identifier lists and writes it back. Parsing peels the text
 * from its end: first the build part after the first plus, then the pre-release after the first
 * hyphen, and the rest must be exactly three numbers. One bad piece makes the whole parse give
 * nothing, so no half-filled version gets out.
 */
#include "app/semantic_version.hpp"

#include <algorithm>
#include <charconv>

namespace halvardine::app {
namespace {

bool isDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isIdentifierCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// The digit check keeps signs and empty text away from from_chars. "0" passes, "01" does not.
std::optional<std::uint64_t> parseNumber(std::string_view text) {
    if (!isDigits(text) || (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;  // also catches values beyond 64 bits
    }
    return value;
}

// Keeps empty pieces, so "1..2" gives "1", "" and "2", and empty text gives one empty piece; the
// callers refuse stray dots by them. The pieces are views into text and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        // Without a further separator end is npos, and substr cuts the oversized count to the rest
        // of the text.
        pieces.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

std::optional<std::vector<std::string>> parseIdentifiers(std::string_view text,
                                                         bool numericMustBeCanonical) {
    std::vector<std::string> identifiers;
    for (const std::string_view identifier : split(text, '.')) {
        if (identifier.empty() ||
            !std::all_of(identifier.begin(), identifier.end(), isIdentifierCharacter)) {
            return std::nullopt;
        }
        // "rc.01" is refused as a pre-release but accepted as build data, where the flag is false.
        if (numericMustBeCanonical && isDigits(identifier) && identifier.size() > 1 &&
            identifier.front() == '0') {
            return std::nullopt;
        }
        identifiers.emplace_back(identifier);
    }
    return identifiers;
}

std::string join(const std::vector<std::string>& identifiers) {
    std::string text;
    for (const auto& identifier : identifiers) {
        if (!text.empty()) {
            text += '.';
        }
        text += identifier;
    }
    return text;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
    SemanticVersion version;
    // The build part must go first, as it may contain hyphens: in "1.0.0+a-b" the hyphen search
    // would otherwise find a pre-release.
    const std::size_t plus = text.find('+');
    if (plus != std::string_view::npos) {
        auto build = parseIdentifiers(text.substr(plus + 1), false);
        if (!build) {
            return std::nullopt;
        }
        version.build = std::move(*build);
        text = text.substr(0, plus);
    }
    // Later hyphens belong to the identifiers: "1.0.0-x-y" has the single identifier "x-y".
    const std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        auto preRelease = parseIdentifiers(text.substr(dash + 1), true);
        if (!preRelease) {
            return std::nullopt;
        }
        version.preRelease = std::move(*preRelease);
        text = text.substr(0, dash);
    }
    const auto core = split(text, '.');
    if (core.size() != 3) {
        return std::nullopt;
    }
    const auto major = parseNumber(core[0]);
    const auto minor = parseNumber(core[1]);
    const auto patch = parseNumber(core[2]);
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::string SemanticVersion::toString() const {
    std::string text =
        std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
    if (!preRelease.empty()) {
        text += '-' + join(preRelease);
    }
    if (!build.empty()) {
        text += '+' + join(build);
    }
    return text;
}

}  // namespace halvardine::app
