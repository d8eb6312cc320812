// Every reader of page input takes time in proportion to its input: a page chooses what
// it sends, and a reader whose time grows with the square of its input lets one frame's
// address or one message hold the window for minutes. Each row reads inputs of n and 8n
// units of one of the worst shapes found for its reader, and the larger may take no more
// than about eight times as long. A reader that grows with the square takes 64 times as
// long, so the margin allowed for a busy machine (twice the linear factor, plus a
// millisecond) still tells the two apart. The time is the processor time of the test's
// own thread, which other programs on the machine do not change.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/channel.hpp"
#include "bridge/header_map.hpp"
#include "bridge/message_protocol.hpp"
#include "bridge/scheme_protocol.hpp"
#include "url/percent_encoding.hpp"
#include "url/url.hpp"
#include "url/url_host.hpp"
#include "url/url_pattern.hpp"

namespace halvardine {
namespace {

// Counts only the work of the calling thread, so a reader that handed its work to another thread
// or merely waited would look faster than it is.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::string repeat(std::string_view unit, std::size_t times) {
    std::string text;
    // Reserving the full length first avoids repeated copying while the text grows, so building an
    // input stays linear as well.
    text.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        text += unit;
    }
    return text;
}

// One row of the table. Everything that read does is timed, including any setup inside it, while
// the input is built beforehand and is not.
struct Reader {
    const char* name;
    // The input of n units of the shape.
    std::function<std::string(std::size_t n)> input;
    // Runs several times on the same text, so it must not leave behind anything that changes the
    // cost of the next run.
    std::function<void(const std::string&)> read;
};

// The least time of a few runs: the run least disturbed by the rest of the machine.
double bestSeconds(const Reader& reader, const std::string& input) {
    // Larger than any real run, so the first measurement replaces it.
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const double start = threadSeconds();
        reader.read(input);
        best = std::min(best, threadSeconds() - start);
    }
    return best;
}

// Keeps the compiler from dropping a result nobody reads.
template <typename T>
void keep(const T& value) {
    // The empty assembly statement takes the value's address and declares that it may touch
    // memory, so the compiler must really produce the value. It adds no instructions of its own.
    asm volatile("" : : "g"(&value) : "memory");
}

// Whether the text parses does not matter here: only the time counts, and an input that is refused
// must be refused in linear time too.
void parseUrl(const std::string& text) {
    keep(url::Url::parse(text));
}

void readMessage(const std::string& text) {
    // A new one for each call, so that nothing kept from an earlier run can shorten this one.
    url::LastParsedUrl frames;
    keep(bridge::readScriptMessage({.text = text, .frameUrl = "https://h/", .invokeKey = "k"},
                                   frames));
}

// Wraps the body in a POST that has a JSON content type, a key, an origin and both callback ids,
// so that the growing body is what the row measures. Copying the body into Bytes is timed too, but
// that is linear.
void readJsonBody(const std::string& body) {
    bridge::HeaderMap headers;
    headers.set("Content-Type", "application/json");
    headers.set("Shell-Invoke-Key", "k");
    headers.set("Origin", "https://h");
    headers.set("Shell-Callback", "1");
    headers.set("Shell-Error", "2");
    keep(bridge::readSchemeRequest({.method = "POST",
                                    .path = "/c",
                                    .headers = std::move(headers),
                                    .body = bridge::Bytes(body.begin(), body.end())},
                                   bridge::WebViewState::Alive));
}

// The test compares times by n, so an input's length has to grow in step with n. A unit of four
// bytes such as "%2e/" gives about 16 KiB at 4096 units and 128 KiB at 32768. The fixed text
// around the units steers the reader to the part that the row is about.
const Reader kReaders[] = {
    {"URL, spaces in an opaque path",
     [](std::size_t n) { return "x:" + std::string(n, ' ') + "y"; }, parseUrl},
    {"URL, spaces before an opaque path's query",
     [](std::size_t n) { return "x:y" + std::string(n, ' ') + "?q"; }, parseUrl},
    {"URL, percent signs in a path", [](std::size_t n) { return "https://h/" + repeat("%", n); },
     parseUrl},
    {"URL, dot-dot segments", [](std::size_t n) { return "https://h/" + repeat("a/../", n); },
     parseUrl},
    {"URL, encoded dot segments", [](std::size_t n) { return "https://h/" + repeat("%2e/", n); },
     parseUrl},
    {"URL, at signs in the authority",
     [](std::size_t n) { return "https://" + repeat("a@", n) + "h/"; }, parseUrl},
    {"URL, slashes after file:", [](std::size_t n) { return "file:" + repeat("/", n) + "x"; },
     parseUrl},
    {"URL, a long query and fragment",
     [](std::size_t n) { return "https://h/?" + repeat("%<", n) + "#" + repeat("`", n); },
     parseUrl},
    {"URL, relative to a base", [](std::size_t n) { return repeat("../", n) + "x"; },
     [](const std::string& text) { keep(url::Url::parse(text, "https://h/a/b/c")); }},
    {"host, many labels", [](std::size_t n) { return repeat("a.", n) + "com"; },
     [](const std::string& text) { keep(url::parseHost(text, false)); }},
    {"host, many IPv4 parts", [](std::size_t n) { return repeat("1.", n) + "1"; },
     [](const std::string& text) { keep(url::parseHost(text, false)); }},
    {"URL pattern, built from a long pattern",
     [](std::size_t n) { return "https://h/" + repeat("a/:p/", n / 4); },
     [](const std::string& text) { keep(url::UrlPattern::create(text)); }},
    {"URL pattern, matching a long address",
     [](std::size_t n) { return "https://a.example.org/embed/" + repeat("x/", n); },
     [](const std::string& text) {
         // Static, so the pattern is built in the first run only. As the least of several runs
         // counts, the building drops out of the result. std::get throws if the pattern could not
         // be created.
         static const auto pattern = std::get<url::UrlPattern>(
             url::UrlPattern::create(std::string("https://*.example.org/embed/*")));
         // Parses the address anew in each run, so the row covers parsing and matching together.
         // The input must be a valid address, because the result is dereferenced unchecked.
         keep(pattern.test(*url::Url::parse(text)));
     }},
    {"percent-decoding, lone percent signs", [](std::size_t n) { return repeat("%", n); },
     [](const std::string& text) { keep(url::percentDecode(text)); }},
    {"percent-decoding, broken escapes", [](std::size_t n) { return repeat("%4%g%41", n); },
     [](const std::string& text) { keep(url::percentDecode(text)); }},
    {"UTF-8 repair, truncated sequences", [](std::size_t n) { return repeat("\xE2\x82", n); },
     [](const std::string& text) { keep(url::toWellFormedUtf8(text)); }},
    {"header map, distinct names", [](std::size_t n) { return std::string(n, 'x'); },
     [](const std::string& text) {
         // The characters of the text are not used; its length says how many headers to set.
         bridge::HeaderMap headers;
         for (std::size_t i = 0; i < text.size(); ++i) {
             headers.set("X-Header-" + std::to_string(i), "v");
         }
         // Asks in lower case for a name that was set in mixed case.
         keep(headers.get("x-header-0"));
     }},
    {"header map, one name set again and again", [](std::size_t n) { return std::string(n, 'x'); },
     [](const std::string& text) {
         // The two spellings alternate, so a map that ignores letter case meets an existing entry
         // at every set after the first.
         bridge::HeaderMap headers;
         for (std::size_t i = 0; i < text.size(); ++i) {
             headers.set(i % 2 == 0 ? "X-Same" : "x-same", "v");
         }
         keep(headers.get("X-SAME"));
     }},
    {"content type, many parameters",
     [](std::size_t n) { return "text/plain" + repeat(";a=b", n); },
     [](const std::string& text) { keep(bridge::readContentType(text)); }},
    {"content type, a quoted string of escapes",
     [](std::size_t n) { return "text/plain;a=\"" + repeat("\\\"", n) + "\""; },
     [](const std::string& text) { keep(bridge::readContentType(text)); }},
    {"scheme request, a command path of escapes",
     [](std::size_t n) { return "/" + repeat("%E2%82", n); },
     [](const std::string& text) { keep(bridge::commandKeyFromPath(text)); }},
    {"channel argument, a long id",
     [](std::size_t n) { return "__CHANNEL__:" + std::string(n, '9'); },
     [](const std::string& text) { keep(bridge::readChannelArgument(nlohmann::json(text))); }},
    {"message, many tiny payload members",
     [](std::size_t n) {
         // The names "0", "1", "2" and so on are distinct, so no member replaces another and the
         // object really grows to n members. Longer numbers make the larger input slightly more
         // than eight times as long, which the allowed factor of 16 covers.
         std::string members;
         for (std::size_t i = 0; i < n; ++i) {
             members += (i == 0 ? "\"" : ",\"") + std::to_string(i) + "\":0";
         }
         return R"({"cmd":"c","callback":1,"error":2,"payload":{)" + members + "}}";
     },
     readMessage},
    {"message, deeply nested arrays",
     [](std::size_t n) {
         // The brackets balance, so this is well-formed JSON at any depth. In the larger input the
         // arrays are 32768 deep, and a reader that recursed for each level would need that many
         // stack frames.
         return R"({"cmd":"c","callback":1,"error":2,"payload":)" + std::string(n, '[') +
                std::string(n, ']') + "}";
     },
     readMessage},
    {"message, the most headers it may carry, each long",
     [](std::size_t n) {
         std::string headers;
         // The number of headers stays at the limit, so only the values grow: 4096 / 16 is 256
         // bytes each in the small input, and 32768 / 16 is 2048 bytes in the large one.
         for (std::size_t i = 0; i < bridge::kMaxCallHeaders; ++i) {
             headers += (i == 0 ? "\"h" : ",\"h") + std::to_string(i) + "\":\"" +
                        std::string(n / 16, 'v') + "\"";
         }
         return R"({"cmd":"c","callback":1,"error":2,"options":{"headers":{)" + headers + "}}}";
     },
     readMessage},
    {"message, one header name given again and again",
     [](std::size_t n) {
         // Each repeated unit ends with a comma, so the member "b" is needed at the end to keep
         // the JSON valid.
         return R"({"cmd":"c","callback":1,"error":2,"options":{"headers":{)" +
                repeat(R"("a":"v",)", n) + R"("b":"v"}}})";
     },
     readMessage},
    {"message, the members it reads given again and again",
     [](std::size_t n) {
         // The callback and error ids come once, after all the repeats, and also close the last
         // unit's comma.
         return "{" + repeat(R"("cmd":"c","options":{"headers":{"a":"1"}},"payload":[1],)", n) +
                R"("callback":1,"error":2})";
     },
     readMessage},
    {"message, lone surrogates in the payload",
     [](std::size_t n) {
         return R"({"cmd":"c","callback":1,"error":2,"payload":")" + repeat("\\ud800", n) + "\"}";
     },
     readMessage},
    {"message, a frame address of spaces",
     [](std::size_t n) { return "x:" + std::string(n, ' ') + "y"; },
     [](const std::string& frameUrl) {
         // The message stays small and fixed in this row; the address of the frame is the input
         // that grows.
         url::LastParsedUrl frames;
         keep(bridge::readScriptMessage({.text = R"({"cmd":"c","callback":1,"error":2})",
                                         .frameUrl = frameUrl,
                                         .invokeKey = "k"},
                                        frames));
     }},
    {"scheme request, many tiny JSON members",
     [](std::size_t n) {
         std::string members;
         for (std::size_t i = 0; i < n; ++i) {
             members += (i == 0 ? "\"" : ",\"") + std::to_string(i) + "\":0";
         }
         // The growing object is the whole body here, not a payload inside a message.
         return "{" + members + "}";
     },
     readJsonBody},
    {"scheme request, numbers beyond a double and a fault at the end",
     [](std::size_t n) { return "[" + repeat("1e400,", n) + "]"; }, readJsonBody},
};

TEST(LinearTime, EveryReaderOfPageInputGrowsWithItsInput) {
    // The small input has 4096 units and the large one 32768. Raising this makes the times easier
    // to tell apart, but a reader that grows with the square would then take far longer to fail.
    constexpr std::size_t kUnits = 1 << 12;
    for (const Reader& reader : kReaders) {
        const double small = bestSeconds(reader, reader.input(kUnits));
        const double large = bestSeconds(reader, reader.input(8 * kUnits));
        // With 0.1 ms for n, a linear reader needs about 0.8 ms for 8n, the limit is 2.6 ms and a
        // quadratic reader needs about 6.4 ms. The added millisecond keeps rows with tiny times
        // from failing on noise.
        EXPECT_LE(large, 16 * small + 0.001)
            << reader.name << ": " << small * 1e3 << " ms for n, " << large * 1e3 << " ms for 8n";
    }
}

}  // namespace
}  // namespace halvardine
