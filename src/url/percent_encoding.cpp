/*
 * Encodes and decodes percent escapes and repairs ill-formed UTF-8, working on bytes throughout.
 * Encoding looks each byte up in a table built at compile time, in which every byte value has one
 * bit per encode set. The functions keep no state between calls.
 */
#include "url/percent_encoding.hpp"

#include <array>

#include "url/ascii.hpp"
#include "url/utf8.hpp"

namespace halvardine::url {
namespace {

// One bit per set, so that the table answers every set with one lookup.
constexpr unsigned bit(EncodeSet set) {
    return 1U << static_cast<unsigned>(set);
}

// The bits of this set and all later ones. It relies on the order of EncodeSet and on Component
// being the last: a set added after Component would be left out.
constexpr unsigned setsFrom(EncodeSet first) {
    unsigned bits = 0;
    for (unsigned set = static_cast<unsigned>(first);
         set <= static_cast<unsigned>(EncodeSet::Component); ++set) {
        bits |= 1U << set;
    }
    return bits;
}

// Starts with the bytes that belong to every set, then adds each printable character from the
// first set that contains it onwards. Characters that break the nesting get their bits singly.
constexpr std::array<unsigned, 256> makeTable() {
    std::array<unsigned, 256> table{};
    const unsigned all = setsFrom(EncodeSet::C0Control);
    for (unsigned c = 0; c < 256; ++c) {
        if (c < 0x20 || c > 0x7E) {
            table[c] = all;
        }
    }
    const unsigned queryAndAfter = setsFrom(EncodeSet::Query);
    const unsigned fragment = bit(EncodeSet::Fragment);
    for (unsigned char c : std::string_view(" \"<>")) {
        table[c] |= fragment | queryAndAfter;
    }
    // The backtick is in the fragment set but in neither query set, so its bits skip those two.
    table['`'] |= fragment | setsFrom(EncodeSet::Path);
    table['#'] |= queryAndAfter;
    // The special-query set is not a superset of the path set or the other way
    // round: ' is in the first only, ? ^ { } only in the second.
    table['\''] |= bit(EncodeSet::SpecialQuery);
    for (unsigned char c : std::string_view("?^{}")) {
        table[c] |= setsFrom(EncodeSet::Path);
    }
    for (unsigned char c : std::string_view("/:;=@[\\]|")) {
        table[c] |= setsFrom(EncodeSet::Userinfo);
    }
    for (unsigned char c : std::string_view("$%&+,")) {
        table[c] |= bit(EncodeSet::Component);
    }
    return table;
}

constexpr std::array<unsigned, 256> kSets = makeTable();
constexpr std::string_view kHexUpper = "0123456789ABCDEF";

}  // namespace

bool inEncodeSet(unsigned char byte, EncodeSet set) {
    return (kSets[byte] & bit(set)) != 0;
}

// Appends to what output already holds. The text must not be a view into output, because appending
// may move its storage.
void percentEncodeInto(std::string& output, std::string_view text, EncodeSet set) {
    // Bytes that stay as they are are copied in runs.
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (inEncodeSet(byte, set)) {
            output.append(text.data() + runStart, i - runStart);
            // The high four bits give the first digit and the low four the second: a space, 0x20,
            // becomes "%20".
            const char escape[3] = {'%', kHexUpper[byte >> 4], kHexUpper[byte & 0xF]};
            output.append(escape, 3);
            runStart = i + 1;
        }
    }
    output.append(text.data() + runStart, text.size() - runStart);
}

std::string percentEncode(std::string_view text, EncodeSet set) {
    std::string output;
    output.reserve(text.size());
    percentEncodeInto(output, text, set);
    return output;
}

// Output is not scanned again, so "%2541" gives "%41" and not "A". The decoded bytes need not be
// valid UTF-8.
std::string percentDecode(std::string_view text) {
    std::string output;
    output.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two more characters; a "%4" at the end of the text is copied as it
        // stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const auto high = hexDigitValue(text[i + 1]);
            const auto low = hexDigitValue(text[i + 2]);
            if (high && low) {
                output += static_cast<char>(*high * 16 + *low);
                i += 2;
                continue;
            }
        }
        output += text[i];
    }
    return output;
}

std::string toWellFormedUtf8(std::string_view text) {
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string output;
    output.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            output += text[i++];
            continue;
        }
        const auto [length, low, high] = utf8Lead(lead);
        std::size_t valid = 1;
        while (length != 0 && valid < length && i + valid < text.size()) {
            const auto byte = static_cast<unsigned char>(text[i + valid]);
            // The lead byte narrows the range of the second byte only; later bytes have the full
            // continuation range.
            const unsigned char min = valid == 1 ? low : 0x80;
            const unsigned char max = valid == 1 ? high : 0xBF;
            if (byte < min || byte > max) {
                break;
            }
            ++valid;
        }
        if (length != 0 && valid == length) {
            output.append(text.substr(i, length));
        } else {
            // A maximal ill-formed prefix becomes one replacement character.
            output += kReplacement;
        }
        // At least one byte is skipped, so the loop always advances. The byte that broke a
        // sequence isn't skipped: it is read again as a possible lead, so an "a" after a cut-off
        // sequence survives.
        i += valid;
    }
    return output;
}

}  // namespace halvardine::url
