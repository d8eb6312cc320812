/*
 * Walks the members of a JSON object with simdjson's on-demand parser and decodes JSON strings
 * into UTF-8. For each member, forEachMember decodes the name, classifies the value and hands the
 * visitor a view of the value's text, which the caller can later decode or walk in turn. The
 * helpers step through the text without checking its grammar, relying on checkJson having accepted
 * it. The views point into the PaddedText and must not outlive it.
 */
#include "bridge/json_members.hpp"

#include <simdjson.h>

#include <memory>

#include "url/ascii.hpp"
#include "url/utf8.hpp"

namespace halvardine::bridge {
namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The parser's view of a value's text reaches to the next token, past the white space
// after the value.
std::string_view withoutTrailingWhiteSpace(std::string_view text) {
    while (!text.empty() && isWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A checked string's text, from its opening quote past the closing one.
std::string_view quotedString(const char* opening, const char* end) {
    const char* c = opening + 1;
    while (c < end && *c != '"') {
        c += *c == '\\' ? 2 : 1;
    }
    // Here c stands on the closing quote, so both quotes are counted: "ab" gives 4.
    return {opening, static_cast<std::size_t>(c + 1 - opening)};
}

JsonKind kindOf(simdjson::ondemand::json_type type) {
    switch (type) {
        case simdjson::ondemand::json_type::object:
            return JsonKind::Object;
        case simdjson::ondemand::json_type::array:
            return JsonKind::Array;
        case simdjson::ondemand::json_type::string:
            return JsonKind::String;
        case simdjson::ondemand::json_type::number:
            return JsonKind::Number;
        case simdjson::ondemand::json_type::boolean:
            return JsonKind::Boolean;
        case simdjson::ondemand::json_type::null:
            break;
    }
    return JsonKind::Null;
}

// The whole text of a member's value; reading it moves the parser past the value.
simdjson::error_code valueText(simdjson::ondemand::value value, JsonKind kind,
                               std::string_view& text) {
    simdjson::error_code error = simdjson::SUCCESS;
    if (kind == JsonKind::Object) {
        simdjson::ondemand::object object;
        error = value.get_object().get(object);
        if (error == simdjson::SUCCESS) {
            error = object.raw_json().get(text);
        }
    } else if (kind == JsonKind::Array) {
        simdjson::ondemand::array array;
        error = value.get_array().get(array);
        if (error == simdjson::SUCCESS) {
            error = array.raw_json().get(text);
        }
    } else {
        text = value.raw_json_token();
    }
    // In {"n": 5 } the token comes back as "5 " and is cut to "5". White space inside a string is
    // untouched, as its text ends with a quote.
    text = withoutTrailingWhiteSpace(text);
    return error;
}

std::uint32_t hexValue(std::string_view digits) {
    std::uint32_t value = 0;
    for (const char c : digits) {
        // Checked text has only hex digits here, so the fallback of 0 is not used; "00e9" gives
        // 233.
        value = value * 16 + static_cast<std::uint32_t>(url::hexDigitValue(c).value_or(0));
    }
    return value;
}

bool isHighSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(std::uint32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

bool forEachMember(const PaddedText& checked, std::string_view object,
                   const std::function<MemberWalk(JsonMember)>& visit) {
    // One walk at a time per thread: a walk inside another would take the parser from
    // under it.
    thread_local bool walking = false;
    thread_local std::unique_ptr<simdjson::ondemand::parser> parser;
    if (walking) {
        // A nested walk is refused before it touches the parser. MessageReader::headers therefore
        // walks the headers only after its walk over the options has returned.
        return false;
    }
    if (parser == nullptr) {
        parser = std::make_unique<simdjson::ondemand::parser>();
    }
    walking = true;
    // The object lies inside the padded text, so the parser can read it in place. For an object at
    // byte 10 of a 100-byte text, the readable length is 90 + 64 = 154.
    const simdjson::padded_string_view view(object.data(), object.size(),
                                            checked.readableFrom(object.data()));
    // SIMDJSON_TRY returns from the function around it on an error; inside this lambda, that still
    // leads to the steps after the walk.
    const auto walk = [&]() -> simdjson::error_code {
        simdjson::ondemand::document document;
        simdjson::ondemand::object members;
        SIMDJSON_TRY(parser->iterate(view).get(document));
        SIMDJSON_TRY(document.get_object().get(members));
        for (auto field : members) {
            simdjson::ondemand::field member;
            SIMDJSON_TRY(std::move(field).get(member));
            // raw() points just past the name's opening quote, and quotedString needs the quote
            // itself. The name is decoded by jsonStringValue so that lone surrogates can be kept.
            const char* name = member.key().raw() - 1;
            JsonMember read{.name =
                                jsonStringValue(quotedString(name, object.data() + object.size()),
                                                LoneSurrogates::Kept)};
            simdjson::ondemand::json_type type{};
            SIMDJSON_TRY(member.value().type().get(type));
            read.kind = kindOf(type);
            SIMDJSON_TRY(valueText(member.value(), read.kind, read.text));
            if (visit(std::move(read)) == MemberWalk::Stop) {
                // Stopping early still counts as a successful walk.
                break;
            }
        }
        return simdjson::SUCCESS;
    };
    // An error can come after some members were already visited, so a caller that gets false must
    // discard what it gathered, as readMembers does.
    const bool walked = walk() == simdjson::SUCCESS;
    if (object.size() > kKeptParserBytes) {
        parser.reset();
    }
    walking = false;
    return walked;
}

std::string jsonStringValue(std::string_view quoted, LoneSurrogates loneSurrogates) {
    const std::string_view text = quoted.substr(1, quoted.size() - 2);
    std::string value;
    // No escape decodes to more bytes than it takes up in the text, so this one reservation is
    // enough.
    value.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t escape = text.find('\\', i);
        // Without another backslash, escape is npos and substr clips the huge length to the rest
        // of the text.
        value.append(text.substr(i, escape - i));
        if (escape == std::string_view::npos) {
            break;
        }
        const char kind = text[escape + 1];
        i = escape + 2;
        if (kind != 'u') {
            constexpr std::string_view kEscaped = "\"\\/bfnrt";
            constexpr std::string_view kMeant = "\"\\/\b\f\n\r\t";
            // The two strings run in parallel: 'n' is at index 5 of the first, and the line feed
            // at index 5 of the second.
            value += kMeant[kEscaped.find(kind)];
            continue;
        }
        std::uint32_t unit = hexValue(text.substr(i, 4));
        i += 4;
        if (isHighSurrogate(unit) && text.substr(i, 2) == "\\u") {
            const std::uint32_t next = hexValue(text.substr(i + 2, 4));
            // If the next escape is no low surrogate, i stays put and that escape is read on its
            // own in the next turn.
            if (isLowSurrogate(next)) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                i += 6;
            }
        }
        // A joined pair is at least 0x10000, so only an unpaired half is found here.
        const bool lone = isHighSurrogate(unit) || isLowSurrogate(unit);
        url::appendUtf8(value,
                        lone && loneSurrogates == LoneSurrogates::Replaced ? U'\uFFFD' : unit);
    }
    return value;
}

}  // namespace halvardine::bridge
