// The check of a call's JSON text, beside the grammar it stands for and beside the
// parser it replaced.
//
// Input: any text.
//
// Invariants: the check takes a text exactly when the grammar does (after a byte-order
// mark at the start), and a fault it names is the grammar's; what it takes, nlohmann's
// parser reads as the same value, unless the text holds what that parser refuses and
// JSON.parse reads (a lone surrogate, a number beyond a double); what nlohmann's parser
// takes, the check takes, but for text after a NUL byte, which that parser takes for the
// end of the text and JSON.parse does not; the value's text is the input without the white space
// around it; a fault's description names a place within the text and holds none of it.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/json_check.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace halvardine;
using fuzz::require;

struct Refusal {
    int id;
    std::string what;
};

// What nlohmann's parser makes of the text: the value, or why it refused it.
std::variant<nlohmann::json, Refusal> nlohmannRead(std::string_view text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& error) {
        return Refusal{.id = error.id, .what = error.what()};
    }
}

// The two kinds of valid JSON that nlohmann's parser refuses.
bool isJsonParseOnly(const Refusal& refusal) {
    const bool surrogate = refusal.what.find("surrogate") != std::string::npos;
    const bool overflow = refusal.id == 406;
    return surrogate || overflow;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const bridge::PaddedText padded(input);
    const auto checked = bridge::checkJson(padded);
    const std::size_t mark = input.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    const auto grammar = bridge::findJsonError(input.substr(mark));
    const auto nlohmann = nlohmannRead(input);

    if (const auto* error = std::get_if<bridge::JsonError>(&checked)) {
        require(
            grammar && error->offset == grammar->offset + mark && error->fault == grammar->fault,
            "a fault is the grammar's, at its place in the text");
        require(error->offset <= input.size(), "a fault lies within the text");
        const std::size_t nul = input.find('\0');
        require(!std::holds_alternative<nlohmann::json>(nlohmann) ||
                    (error->offset == nul && error->fault == bridge::JsonFault::TextAfterValue) ||
                    error->fault == bridge::JsonFault::TooDeep,
                "what nlohmann's parser takes, the check takes, up to a NUL byte after it and "
                "within its depth");
        const std::string description = bridge::describeJsonError(*error);
        require(description.starts_with("invalid JSON at byte " + std::to_string(error->offset) +
                                        ":") &&
                    description.size() < 100,
                "a description names the place and holds none of the text");
        return 0;
    }

    require(!grammar, "the check takes only what the grammar takes");
    const std::string_view value = std::get<std::string_view>(checked);
    // The value's text lies in the checked copy of the input.
    const std::string_view rest = padded.text().substr(mark);
    require(value.data() >= rest.data() && value.data() + value.size() <= rest.data() + rest.size(),
            "the value's text lies within the input");
    const std::string_view before =
        rest.substr(0, static_cast<std::size_t>(value.data() - rest.data()));
    const std::string_view after = rest.substr(before.size() + value.size());
    require(before.find_first_not_of(" \t\r\n") == std::string_view::npos &&
                after.find_first_not_of(" \t\r\n") == std::string_view::npos && !value.empty() &&
                value.find_first_of(" \t\r\n") != 0 &&
                value.find_last_of(" \t\r\n") != value.size() - 1,
            "the value's text is the input without the white space around it");

    if (const auto* parsed = std::get_if<nlohmann::json>(&nlohmann)) {
        require(nlohmann::json::parse(value) == *parsed,
                "the value's text reads as the same value");
    } else {
        require(isJsonParseOnly(std::get<Refusal>(nlohmann)),
                "the check takes beyond nlohmann's parser only what JSON.parse reads");
    }
    return 0;
}
