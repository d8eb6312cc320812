/*
 * Turns JSON values into script text and puts them into templates. value and raw each pair a
 * placeholder with its replacement, and render applies the pairs to a copy of the template.
 */
#include "bridge/scripts/script_renderer.hpp"

namespace halvardine::bridge::scripts {

// The default dump is strict: a string with invalid UTF-8 makes it throw, and value passes that
// on.
std::string scriptLiteral(const nlohmann::json& value) {
    return scriptLiteralOfJsonText(value.dump());
}

std::string scriptLiteralOfJsonText(std::string_view jsonText) {
    std::string literal = "JSON.parse('";
    // The wrapper takes 14 characters; each escape adds one more, for which the string may still
    // grow.
    literal.reserve(jsonText.size() + 16);
    for (const char c : jsonText) {
        switch (c) {
            case '\\':
            // The script engine undoes this escape before JSON.parse runs, so the parser sees the
            // original text: "it's" is written as "it\'s".
            case '\'':
                literal += '\\';
                literal += c;
                break;
            case '\n':
                literal += "\\n";
                break;
            case '\r':
                literal += "\\r";
                break;
            default:
                literal += c;
        }
    }
    literal += "')";
    return literal;
}

Substitution value(std::string_view name, const nlohmann::json& value) {
    return {"__TEMPLATE_" + std::string(name) + "__", scriptLiteral(value)};
}

Substitution raw(std::string_view name, std::string text) {
    return {"__RAW_" + std::string(name) + "__", std::move(text)};
}

std::string render(std::string_view scriptTemplate,
                   std::initializer_list<Substitution> substitutions) {
    std::string text(scriptTemplate);
    for (const Substitution& substitution : substitutions) {
        std::string result;
        result.reserve(text.size());
        std::size_t start = 0;
        while (true) {
            const std::size_t found = text.find(substitution.placeholder, start);
            if (found == std::string::npos) {
                break;
            }
            result.append(text, start, found - start);
            result += substitution.text;
            // The search resumes behind the inserted text, so a replacement that holds its own
            // placeholder cannot loop. The placeholder must not be empty, or start would never
            // advance.
            start = found + substitution.placeholder.size();
        }
        result.append(text, start);
        text = std::move(result);
    }
    return text;
}

}  // namespace halvardine::bridge::scripts
