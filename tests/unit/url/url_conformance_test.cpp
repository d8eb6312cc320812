// Every entry of the web platform tests' URL parser and host data, checked
// against the URL type. A failure lists each entry that differs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/wpt_data.hpp"
#include "url/url.hpp"

namespace halvardine::url {
namespace {

using nlohmann::json;

// The getters of the web's URL interface, by the names the data uses.
std::string getter(const Url& url, const std::string& name) {
    if (name == "href")
        return url.href();
    if (name == "origin")
        return url.origin();
    if (name == "protocol")
        return url.protocol();
    if (name == "username")
        return url.username();
    if (name == "password")
        return url.password();
    if (name == "host")
        return url.hostWithPort();
    if (name == "hostname")
        return url.host();
    if (name == "port")
        return url.port() ? std::to_string(*url.port()) : "";
    if (name == "pathname")
        return url.path();
    if (name == "search")
        return url.search();
    if (name == "hash")
        return url.hash();
    return "(no getter " + name + ")";
}

// What is wrong with one entry's result, or nothing.
std::string mismatch(const json& entry) {
    const std::string input = entry["input"];
    std::optional<Url> url;
    if (entry["base"].is_null()) {
        url = Url::parse(input);
    } else {
        const auto base = Url::parse(entry["base"].get<std::string>());
        if (!base) {
            return entry.value("failure", false) ? "" : "the base does not parse";
        }
        url = Url::parse(input, &*base);
    }
    if (entry.value("failure", false)) {
        return url ? "parsed as " + url->href() + " where it must fail" : "";
    }
    if (!url) {
        return "does not parse";
    }
    std::string problems;
    // searchParams is the URLSearchParams view of the query, an interface the shell
    // has no use for; the query itself is checked through "search".
    for (const char* name : {"href", "origin", "protocol", "username", "password", "host",
                             "hostname", "port", "pathname", "search", "hash"}) {
        if (entry.contains(name) && getter(*url, name) != entry[name].get<std::string>()) {
            problems += std::string(" ") + name + "=" + getter(*url, name) + " (expected " +
                        entry[name].get<std::string>() + ")";
        }
    }
    return problems;
}

TEST(UrlConformance, EveryParserEntryOfTheWebPlatformTests) {
    int checked = 0;
    std::vector<std::string> failures;
    for (const json& entry : testing::loadWptData("urltestdata.json")) {
        if (!entry.is_object()) {
            continue;  // a comment
        }
        ++checked;
        if (const std::string problem = mismatch(entry); !problem.empty()) {
            failures.push_back(entry["input"].dump() + " against " + entry["base"].dump() + ": " +
                               problem);
        }
    }
    EXPECT_EQ(checked, 866);
    for (const std::string& failure : failures) {
        ADD_FAILURE() << failure;
    }
    RecordProperty("passed", checked - static_cast<int>(failures.size()));
}

// Entries whose expected result needs more than this machine's ICU offers.
struct KnownDifference {
    std::string_view input;
    std::string_view reason;
};
constexpr KnownDifference kHostDifferences[] = {
    {"1.\u064A",
     "ICU 72 applies the bidi rule to the all-digit label of a domain that has a "
     "right-to-left label; the data follows a later UTS #46 revision that does not"},
};

bool isKnownDifference(std::string_view input) {
    for (const KnownDifference& known : kHostDifferences) {
        if (known.input == input) {
            return true;
        }
    }
    return false;
}

// The data's own method: the entry is the host of "https://" + input + "/x".
TEST(UrlConformance, EveryHostEntryOfTheWebPlatformTests) {
    int checked = 0;
    std::vector<std::string> failures;
    for (const json& entry : testing::loadWptData("toascii.json")) {
        if (!entry.is_object()) {
            continue;
        }
        ++checked;
        const std::string input = entry["input"];
        const auto url = Url::parse("https://" + input + "/x");
        const std::string got = url ? url->host() : "(failure)";
        const std::string expected =
            entry["output"].is_null() ? "(failure)" : entry["output"].get<std::string>();
        const bool differs = got != expected || (url && url->hostWithPort() != expected);
        if (differs != isKnownDifference(input)) {
            failures.push_back(input + ": " + got + " (expected " + expected +
                               (differs ? ")" : "; listed as a known difference)"));
        }
    }
    EXPECT_EQ(checked, 47);
    for (const std::string& failure : failures) {
        ADD_FAILURE() << failure;
    }
}

}  // namespace
}  // namespace halvardine::url
