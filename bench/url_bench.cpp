// Parsing the addresses the shell reads, with the shell's URL type and, for
// comparison, with the uriparser-based URL type it replaced.
#include <benchmark/benchmark.h>
#include <uriparser/Uri.h>

#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "url/ascii.hpp"
#include "url/url.hpp"
#include "url/url_pattern.hpp"

namespace halvardine::url {
namespace {

// What passes through the shell in a session: page and frame addresses, Origin
// headers, the asset and request schemes, file URIs of drags.
constexpr std::array<std::string_view, 16> kAddresses{
    "https://app.halvardine.com/desktop",
    "https://app.halvardine.com/desktop?tab=ledger&period=2024-Q3#/r/invoices",
    "https://app.halvardine.com",
    "https://app.halvardine.com/desktop/assets/app.3f9a1c.js",
    "https://partner.example.org/embed/widget?locale=en-GB&theme=dark",
    "https://cdn.example.net/fonts/inter-var.woff2?v=3.19",
    "http://127.0.0.1:8080/desktop",
    "https://accounts.example.com/o/oauth2/auth?client_id=abc.apps&redirect_uri=https%3A%2F%2Fapp."
    "halvardine.com%2Fcallback&scope=openid%20email&state=Xyz123",
    "ipc://localhost/plugin%3Awindow%7Cstart_dragging",
    "shell://localhost/index.html",
    "file:///home/ada/Documents/Receipts/2024/March%20invoice.pdf",
    "file:///tmp/export.csv",
    "about:blank",
    "https://app.halvardine.com/desktop/reports/2024/../2023/summary?year=2023",
    "https://[2001:db8::1]:8443/desktop",
    "https://user:secret@files.example.com:8443/share/a%20b.txt",
};

void UrlParse(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string_view address : kAddresses) {
            auto url = Url::parse(address);
            benchmark::DoNotOptimize(url);
            bytes += address.size();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kAddresses.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(UrlParse);

// The URL type the shell had before, built on uriparser, reduced to its parse:
// the same steps in the same order (copy, parse, normalise, lower-case scheme
// and host, read the port and the path, write the normal form back out).
struct UriparserUrl {
    std::string href;
    std::string scheme;
    std::string host;
    bool hasHost = false;
    std::optional<std::uint16_t> port;
    std::string path;
    bool hierarchical = false;
};

std::string rangeText(const UriTextRangeA& range) {
    if (range.first == nullptr || range.afterLast == nullptr) {
        return {};
    }
    return std::string(range.first, range.afterLast);
}

std::optional<UriparserUrl> parseWithUriparser(std::string_view input) {
    const std::string text(input);
    UriUriA uri{};
    const char* error = nullptr;
    if (uriParseSingleUriExA(&uri, text.data(), text.data() + text.size(), &error) != URI_SUCCESS) {
        return std::nullopt;
    }
    std::optional<UriparserUrl> result;
    if (uri.scheme.first != nullptr && uriNormalizeSyntaxA(&uri) == URI_SUCCESS) {
        UriparserUrl url;
        url.scheme = toLowerAscii(rangeText(uri.scheme));
        url.hasHost = uri.hostText.first != nullptr;
        url.host = toLowerAscii(rangeText(uri.hostText));
        if (uri.hostData.ip6 != nullptr) {
            url.host = "[" + url.host + "]";
        }
        const std::string portText = rangeText(uri.portText);
        unsigned value = 0;
        if (!portText.empty() &&
            std::from_chars(portText.data(), portText.data() + portText.size(), value).ec ==
                std::errc{} &&
            defaultPort(url.scheme) != value) {
            url.port = static_cast<std::uint16_t>(value);
        }
        for (const UriPathSegmentA* segment = uri.pathHead; segment != nullptr;
             segment = segment->next) {
            if (segment != uri.pathHead || url.hasHost || uri.absolutePath) {
                url.path += '/';
            }
            url.path += rangeText(segment->text);
        }
        url.hierarchical = url.hasHost || uri.absolutePath;
        int length = 0;
        if (uriToStringCharsRequiredA(&uri, &length) == URI_SUCCESS) {
            std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
            if (uriToStringA(buffer.data(), &uri, length + 1, nullptr) == URI_SUCCESS) {
                url.href = buffer.data();
                result = std::move(url);
            }
        }
    }
    uriFreeUriMembersA(&uri);
    return result;
}

void UriparserParse(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string_view address : kAddresses) {
            auto url = parseWithUriparser(address);
            benchmark::DoNotOptimize(url);
            bytes += address.size();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kAddresses.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(UriparserParse);

void UrlResolve(benchmark::State& state) {
    const Url base = *Url::parse("https://app.halvardine.com/desktop/reports/index.html");
    constexpr std::array<std::string_view, 4> references{"summary?year=2023", "../assets/app.js",
                                                         "/desktop", "#/r/1"};
    for (auto _ : state) {
        for (const std::string_view reference : references) {
            auto url = base.resolve(reference);
            benchmark::DoNotOptimize(url);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * references.size()));
}
BENCHMARK(UrlResolve);

// What a remote grant entry costs the gate per call: one test of the page URL.
void UrlPatternTest(benchmark::State& state) {
    const auto created = UrlPattern::create(std::string("https://*.example.org/embed/:page/*"));
    const UrlPattern& pattern = std::get<UrlPattern>(created);
    const Url page = *Url::parse("https://partner.example.org/embed/widget/today?locale=en");
    for (auto _ : state) {
        benchmark::DoNotOptimize(pattern.test(page));
    }
}
BENCHMARK(UrlPatternTest);

void UrlPatternConstruct(benchmark::State& state) {
    for (auto _ : state) {
        auto created = UrlPattern::create(std::string("https://*.example.org/embed/:page(\\w+)/*"));
        benchmark::DoNotOptimize(created);
    }
}
BENCHMARK(UrlPatternConstruct);

}  // namespace
}  // namespace halvardine::url
