#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace halvardine::bridge::scripts {

// The script-literal form of a value: its compact JSON text with every backslash
// and single quote escaped, as the argument of JSON.parse in single quotes. Every
// value placed into a script template takes this form, so no value can end the
// string it sits in, whatever it holds.
std::string scriptLiteral(const nlohmann::json& value);
// The same form for a value already written as JSON text. Raw line breaks, which
// pretty-printed JSON may hold between its tokens but a string literal may not,
// are escaped too.
std::string scriptLiteralOfJsonText(std::string_view jsonText);

// One placeholder and the text that replaces it.
struct Substitution {
    std::string placeholder;
    std::string text;
};

// __TEMPLATE_<name>__, replaced by the script-literal form of value.
Substitution value(std::string_view name, const nlohmann::json& value);
// __RAW_<name>__, replaced by script text unchanged.
Substitution raw(std::string_view name, std::string text);

// Applies the substitutions one after the other, each replacing every occurrence
// in the whole current text, including text inserted by earlier ones.
std::string render(std::string_view scriptTemplate,
                   std::initializer_list<Substitution> substitutions);

}  // namespace halvardine::bridge::scripts
