/*
 * Turns the host text of a URL into its serialized form, or into nothing when the text is no host.
 * parseHost picks the route: bracketed text goes through the IPv6 parser and its serializer, an
 * opaque host is checked and percent-encoded, and other text becomes an ASCII domain, which is
 * then read as IPv4 if its last label looks like a number. Failure travels as an empty optional
 * from step to step. The only state kept between calls is the ICU handle, opened on first use,
 * beside a constant table of code point classes.
 */
#include "url/url_host.hpp"

#include <unicode/uidna.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "url/ascii.hpp"
#include "url/percent_encoding.hpp"
#include "url/url.hpp"

namespace halvardine::url {
namespace {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Reads the text between the brackets. pieceIndex counts the pieces stored so far, and compress
// holds the index just after "::", so that the pieces behind it can move to the end once their
// number is known. The "::" itself takes up one piece, which leaves room for at most seven written
// ones.
std::optional<Ipv6Address> parseIpv6(std::string_view input) {
    Ipv6Address address{};
    std::size_t pieceIndex = 0;
    std::optional<std::size_t> compress;
    std::size_t pointer = 0;
    // Past the end this yields NUL, so look-ahead needs no bounds check. NUL can also occur in the
    // text, which is why the end is tested with atEnd.
    const auto at = [&](std::size_t i) { return i < input.size() ? input[i] : '\0'; };
    const auto atEnd = [&] { return pointer >= input.size(); };

    // A colon at the start is valid only as the first half of "::".
    if (at(pointer) == ':') {
        if (at(pointer + 1) != ':') {
            return std::nullopt;
        }
        pointer += 2;
        compress = ++pieceIndex;
    }
    while (!atEnd()) {
        if (pieceIndex == 8) {
            return std::nullopt;
        }
        // The separator after a piece is consumed further down, so a colon met here is the second
        // one of "::". A second "::" is refused, since the length of each gap could not be told.
        if (at(pointer) == ':') {
            if (compress) {
                return std::nullopt;
            }
            ++pointer;
            compress = ++pieceIndex;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        // Stops after four digits; a fifth stays unread and fails the separator check below.
        while (length < 4 && !atEnd() && hexDigitValue(at(pointer))) {
            value = value * 16 + static_cast<unsigned>(*hexDigitValue(at(pointer)));
            ++pointer;
            ++length;
        }
        if (at(pointer) == '.' && !atEnd()) {
            // An IPv4 address in the last two pieces.
            if (length == 0) {
                return std::nullopt;
            }
            // The digits just read as hexadecimal are the first decimal number, so step back and
            // read them again.
            pointer -= length;
            // Four bytes fill two pieces, so pieces 6 and 7 are the last place they fit.
            if (pieceIndex > 6) {
                return std::nullopt;
            }
            int numbersSeen = 0;
            while (!atEnd()) {
                if (numbersSeen > 0) {
                    if (at(pointer) == '.' && numbersSeen < 4) {
                        ++pointer;
                    } else {
                        return std::nullopt;
                    }
                }
                if (!isAsciiDigit(at(pointer))) {
                    return std::nullopt;
                }
                std::optional<unsigned> piece;
                while (isAsciiDigit(at(pointer))) {
                    const unsigned number = static_cast<unsigned>(at(pointer) - '0');
                    if (!piece) {
                        piece = number;
                    } else if (*piece == 0) {
                        return std::nullopt;
                    } else {
                        *piece = *piece * 10 + number;
                    }
                    // Checked after each digit, so a long run of digits cannot overflow the
                    // number.
                    if (*piece > 255) {
                        return std::nullopt;
                    }
                    ++pointer;
                }
                // Two bytes share a piece: for "192.168" the first pass stores 192, the second 192
                // * 256 + 168 = 49320, which is c0a8.
                address[pieceIndex] =
                    static_cast<std::uint16_t>(address[pieceIndex] * 0x100 + *piece);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4) {
                    ++pieceIndex;
                }
            }
            // The text ended before the fourth number, as in "::1.2.3".
            if (numbersSeen != 4) {
                return std::nullopt;
            }
            break;
        }
        if (at(pointer) == ':' && !atEnd()) {
            ++pointer;
            // A single colon must be followed by another piece or by the second colon of "::".
            if (atEnd()) {
                return std::nullopt;
            }
        } else if (!atEnd()) {
            return std::nullopt;
        }
        address[pieceIndex] = static_cast<std::uint16_t>(value);
        ++pieceIndex;
    }
    // Moves the pieces after "::" to the end and leaves zeros in the gap. For "1::2" pieceIndex is
    // 3 and compress is 2, so one swap takes address[2] to address[7]. Without "::" all eight
    // pieces must have been written.
    if (compress) {
        std::size_t swaps = pieceIndex - *compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(address[pieceIndex], address[*compress + swaps - 1]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        return std::nullopt;
    }
    return address;
}

std::string serializeIpv6(const Ipv6Address& address) {
    // The first longest run of two or more zero pieces is written as "::".
    std::optional<std::size_t> compress;
    // Starting at 1 and asking for a strictly longer run leaves out single zeros and keeps the
    // earlier of two equal runs.
    std::size_t longest = 1;
    for (std::size_t i = 0; i < address.size();) {
        std::size_t run = 0;
        while (i + run < address.size() && address[i + run] == 0) {
            ++run;
        }
        if (run > longest) {
            longest = run;
            compress = i;
        }
        i += run == 0 ? 1 : run;
    }
    constexpr std::string_view kHex = "0123456789abcdef";
    std::string output = "[";
    bool ignoreZero = false;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (ignoreZero && address[i] == 0) {
            continue;
        }
        ignoreZero = false;
        // After an earlier piece its colon is already written, so one more completes "::"; at the
        // very start both are needed.
        if (compress == i) {
            output += i == 0 ? "::" : ":";
            ignoreZero = true;
            continue;
        }
        bool leading = true;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (address[i] >> shift) & 0xF;
            // Leading zeros are dropped, but the last digit is written regardless, so a zero piece
            // gives "0".
            if (digit != 0 || !leading || shift == 0) {
                output += kHex[digit];
                leading = false;
            }
        }
        if (i != 7) {
            output += ':';
        }
    }
    output += ']';
    return output;
}

// An IPv4 part in decimal, octal (leading 0) or hexadecimal (leading 0x), or
// nothing. Values that overflow 64 bits are capped: any of them is too large.
std::optional<std::uint64_t> parseIpv4Number(std::string_view input) {
    // An empty part, as between the dots of "1..2", is no number.
    if (input.empty()) {
        return std::nullopt;
    }
    unsigned radix = 10;
    // Nothing need remain after the prefix: "0x" reads as 0. A lone "0" stays decimal, while "08"
    // fails because 8 is no octal digit.
    if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
        input.remove_prefix(2);
        radix = 16;
    } else if (input.size() >= 2 && input[0] == '0') {
        input.remove_prefix(1);
        radix = 8;
    }
    std::uint64_t value = 0;
    for (const char c : input) {
        const auto digit = hexDigitValue(c);
        if (!digit || static_cast<unsigned>(*digit) >= radix) {
            return std::nullopt;
        }
        // The cap of 2^40 lies above the largest limit parseIpv4 applies, 2^32, and a capped value
        // times 16 still fits in 64 bits.
        value = std::min<std::uint64_t>(value * radix + static_cast<unsigned>(*digit),
                                        std::uint64_t{1} << 40);
    }
    return value;
}

// Keeps empty parts, so "1.2." gives "1", "2" and "". At least one part comes back even for empty
// text, which lets parseIpv4 call back() unchecked.
std::vector<std::string_view> splitOnDots(std::string_view input) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = input.find('.', start);
        // For the last part the count stays npos, so substr runs to the end.
        parts.push_back(input.substr(start, dot - (dot == std::string_view::npos ? 0 : start)));
        if (dot == std::string_view::npos) {
            return parts;
        }
        start = dot + 1;
    }
}

// A yes commits parseHost to IPv4, with no way back to a domain: "1.2.3.example" stays a domain,
// but "example.1" is refused as a bad address.
bool endsInANumber(std::string_view input) {
    if (input.empty()) {
        return false;
    }
    if (input.back() == '.') {
        input.remove_suffix(1);
    }
    const std::size_t dot = input.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
    // Most hosts end in a label such as "com", which no number ends like.
    if (last.empty() || !(hexDigitValue(last.back()) || last.back() == 'x' || last.back() == 'X')) {
        return false;
    }
    // Digits alone are enough, even where they form no valid number: "09" is not octal, yet a host
    // ending in it must fail as an address instead of passing as a domain.
    if (!last.empty() && std::all_of(last.begin(), last.end(), isAsciiDigit)) {
        return true;
    }
    return parseIpv4Number(last).has_value();
}

// Accepts fewer than four parts, the last one filling all the bytes that remain.
std::optional<std::string> parseIpv4(std::string_view input) {
    // An address has at most four parts (and a dot after the last): a host of more is
    // no address, and is not split up to find that out.
    if (std::count(input.begin(), input.end(), '.') > 4) {
        return std::nullopt;
    }
    auto parts = splitOnDots(input);
    // One dot after the last part is allowed and leaves an empty part behind.
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    if (parts.size() > 4) {
        return std::nullopt;
    }
    std::vector<std::uint64_t> numbers;
    for (const std::string_view part : parts) {
        const auto number = parseIpv4Number(part);
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) {
            return std::nullopt;
        }
    }
    // The last part covers the bytes the others leave: with two parts it must be below 2^24.
    if (numbers.back() >= (std::uint64_t{1} << (8 * (5 - numbers.size())))) {
        return std::nullopt;
    }
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        // For "127.1" this adds 127 << 24 to 1, giving 2130706433, which is written as 127.0.0.1.
        address += numbers[i] << (8 * (3 - i));
    }
    std::string output;
    for (int shift = 24; shift >= 0; shift -= 8) {
        output += std::to_string((address >> shift) & 0xFF);
        if (shift != 0) {
            output += '.';
        }
    }
    return output;
}

// Bit flags, so one table entry can hold both classes.
enum CodePointClass : unsigned char { kForbiddenInHost = 1, kForbiddenInDomain = 2 };

constexpr std::array<unsigned char, 256> makeCodePointClasses() {
    std::array<unsigned char, 256> classes{};
    // The length is given because the text starts with NUL, at which a plain C string would end.
    for (const char c : std::string_view("\0\t\n\r #/:<>?@[\\]^|", 17)) {
        classes[static_cast<unsigned char>(c)] = kForbiddenInHost | kForbiddenInDomain;
    }
    for (unsigned c = 0; c <= 0x1F; ++c) {
        classes[c] |= kForbiddenInDomain;
    }
    classes['%'] |= kForbiddenInDomain;
    classes[0x7F] |= kForbiddenInDomain;
    return classes;
}

constexpr std::array<unsigned char, 256> kCodePointClasses = makeCodePointClasses();

bool isForbiddenHostCodePoint(char c) {
    // char may be signed; without the cast a byte from 0x80 up could become a negative index.
    return (kCodePointClasses[static_cast<unsigned char>(c)] & kForbiddenInHost) != 0;
}

bool isForbiddenDomainCodePoint(char c) {
    return (kCodePointClasses[static_cast<unsigned char>(c)] & kForbiddenInDomain) != 0;
}

// UTS #46 processing as the URL Standard asks for it: nontransitional, with the
// bidi and joiner checks, and without the hyphen, STD3 and DNS length rules. ICU
// has no switch for the hyphen and length rules, so their errors are ignored.
const UIDNA* urlIdna() {
    // Opened once, on the first call, and kept for the life of the process. A failed open is kept
    // too, and then every domain that needs ICU is refused.
    static const UIDNA* const idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        UIDNA* opened =
            uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE,
                            &status);
        return U_SUCCESS(status) ? opened : nullptr;
    }();
    return idna;
}

constexpr std::uint32_t kIgnoredIdnaErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

std::optional<std::string> unicodeToAscii(std::string_view domain) {
    const UIDNA* idna = urlIdna();
    if (idna == nullptr) {
        return std::nullopt;
    }
    std::string output(domain.size() * 4 + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        UIDNAInfo info = UIDNA_INFO_INITIALIZER;
        const int32_t length = uidna_nameToASCII_UTF8(
            idna, domain.data(), static_cast<int32_t>(domain.size()), output.data(),
            static_cast<int32_t>(output.size()), &info, &status);
        // On overflow ICU reports the length it needs, so the second attempt gets a buffer of that
        // size plus a terminator.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            output.assign(static_cast<std::size_t>(length) + 1, '\0');
            continue;
        }
        // ICU reports a failed call in status but faults of the domain itself in info.errors, so
        // both are read.
        if (U_FAILURE(status) || (info.errors & ~kIgnoredIdnaErrors) != 0) {
            return std::nullopt;
        }
        output.resize(static_cast<std::size_t>(length));
        return output;
    }
    return std::nullopt;
}

// Whether some label starts with "xn--" in any case: such a label must decode.
bool hasAceLabel(std::string_view domain) {
    for (std::size_t start = 0; start < domain.size();) {
        // substr clips at the end of the text, so a last label shorter than four characters needs
        // no length test.
        if (equalsIgnoringAsciiCase(domain.substr(start, 4), "xn--")) {
            return true;
        }
        const std::size_t dot = domain.find('.', start);
        if (dot == std::string_view::npos) {
            return false;
        }
        start = dot + 1;
    }
    return false;
}

std::optional<std::string> domainToAscii(std::string domain) {
    const bool ascii = std::all_of(domain.begin(), domain.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // For ASCII without Punycode labels UTS #46 amounts to lower-casing, so ICU is
    // only asked about the rest. A Punycode label that does not decode to a valid
    // label makes the host fail, as it does in the web engines.
    std::optional<std::string> result;
    if (ascii && !hasAceLabel(domain)) {
        std::transform(domain.begin(), domain.end(), domain.begin(),
                       [](char c) { return toLowerAscii(c); });
        result = std::move(domain);
    } else {
        result = unicodeToAscii(domain);
    }
    // Checked on the result, not the input, because percent-decoding and the UTS #46 mapping can
    // both produce forbidden characters: "a%2Fb" arrives here as "a/b". The mapping can also
    // remove every character and leave an empty domain.
    if (!result || result->empty() ||
        std::any_of(result->begin(), result->end(), isForbiddenDomainCodePoint)) {
        return std::nullopt;
    }
    return result;
}

// Unlike in a domain, "%" is allowed and its sequences are not decoded, and empty input passes the
// check.
std::optional<std::string> parseOpaqueHost(std::string_view input) {
    if (std::any_of(input.begin(), input.end(), isForbiddenHostCodePoint)) {
        return std::nullopt;
    }
    return percentEncode(input, EncodeSet::C0Control);
}

}  // namespace

std::optional<std::string> parseHost(std::string_view input, bool isOpaque) {
    // Tested before isOpaque, so a bracketed address is read the same way in special and
    // non-special URLs.
    if (!input.empty() && input.front() == '[') {
        if (input.size() < 2 || input.back() != ']') {
            return std::nullopt;
        }
        const auto address = parseIpv6(input.substr(1, input.size() - 2));
        return address ? std::optional<std::string>(serializeIpv6(*address)) : std::nullopt;
    }
    if (isOpaque) {
        return parseOpaqueHost(input);
    }
    // Percent-decoding and UTF-8 repair change nothing in the usual host name.
    const bool plain = input.find('%') == std::string_view::npos &&
                       std::all_of(input.begin(), input.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    auto ascii = domainToAscii(plain ? std::string(input) : toWellFormedUtf8(percentDecode(input)));
    if (!ascii) {
        return std::nullopt;
    }
    // Tested after decoding and mapping, so disguised digits count as well: "%31.2" becomes "1.2"
    // and then 1.0.0.2.
    if (endsInANumber(*ascii)) {
        return parseIpv4(*ascii);
    }
    return ascii;
}

}  // namespace halvardine::url
