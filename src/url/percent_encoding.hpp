#pragma once

#include <string>
#include <string_view>

namespace halvardine::url {

// The percent-encode sets of the WHATWG URL Standard, each a superset of the one
// before it except where noted. Every byte above 0x7E is in all of them, so
// encoding UTF-8 text byte by byte encodes each code point as the WHATWG URL Standard does.
enum class EncodeSet {
    C0Control,
    Fragment,      // C0Control plus space " < > `
    Query,         // C0Control plus space " # < >
    SpecialQuery,  // Query plus '
    Path,          // Query plus ? ^ ` { }
    Userinfo,      // Path plus / : ; = @ [ \ ] |
    Component,     // Userinfo plus $ % & + ,
};

bool inEncodeSet(unsigned char byte, EncodeSet set);

// Appends the text to output with every byte of the set written as %XX.
void percentEncodeInto(std::string& output, std::string_view text, EncodeSet set);
std::string percentEncode(std::string_view text, EncodeSet set);

// Replaces each valid %XX escape by its byte; other percent signs stay as they are.
std::string percentDecode(std::string_view text);

// The text with each ill-formed UTF-8 sequence replaced by U+FFFD, the way a web
// engine turns a string into the scalar values a URL parser reads.
std::string toWellFormedUtf8(std::string_view text);

}  // namespace halvardine::url
