// Every entry of the web platform tests' URL pattern data, checked the way their
// own harness checks it: the compiled pattern strings, test() and exec().
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "unit/wpt_data.hpp"
#include "url/url_pattern.hpp"

namespace halvardine::url {
namespace {

using nlohmann::json;

// Each data entry becomes constructor arguments, then a compiled UrlPattern whose component
// strings are compared with expectations taken from the entry or derived from its pattern and base
// URL. If the entry has inputs, exec() runs on them and its outcome is compared too. mismatch()
// returns the differences as text, empty when all agree, and the test collects these texts so that
// one bad entry doesn't hide the next. The names in this array drive both comparison loops and
// serve as JSON keys and as selectors for the lookup helpers, so their spelling must match in all
// those places.
constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};

UrlPatternInit initFrom(const json& object) {
    // An absent or non-string member gives nullopt, which stays distinct from a present but empty
    // string. The contains() test has to come first, because operator[] on a const json requires
    // the key to exist.
    const auto field = [&](const char* name) -> std::optional<std::string> {
        if (object.contains(name) && object[name].is_string()) {
            return object[name].get<std::string>();
        }
        return std::nullopt;
    };
    return {.protocol = field("protocol"),
            .username = field("username"),
            .password = field("password"),
            .hostname = field("hostname"),
            .port = field("port"),
            .pathname = field("pathname"),
            .search = field("search"),
            .hash = field("hash"),
            .baseURL = field("baseURL")};
}

UrlPatternInput inputFrom(const json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return initFrom(value);
}

// The arguments of a constructor or of test()/exec(): input, then an optional
// base URL string, then (constructor only) optional options.
struct Arguments {
    // An empty argument list leaves this default in place, so a pattern of [] is built from an
    // init with no field set.
    UrlPatternInput input = UrlPatternInit{};
    std::optional<std::string> baseUrl;
    UrlPatternOptions options;
};

Arguments argumentsFrom(const json& list) {
    Arguments arguments;
    // The index moves only when an argument is consumed, so options are found with or without a
    // base URL before them: in ["/a", {"ignoreCase": true}] the object at index 1 is not a string,
    // next stays 1, and the options step reads it.
    std::size_t next = 0;
    if (next < list.size()) {
        arguments.input = inputFrom(list[next++]);
    }
    if (next < list.size() && list[next].is_string()) {
        arguments.baseUrl = list[next++].get<std::string>();
    }
    if (next < list.size() && list[next].is_object()) {
        arguments.options.ignoreCase = list[next].value("ignoreCase", false);
    }
    return arguments;
}

const std::string& patternString(const UrlPattern& pattern, std::string_view component) {
    if (component == "protocol")
        return pattern.protocol();
    if (component == "username")
        return pattern.username();
    if (component == "password")
        return pattern.password();
    if (component == "hostname")
        return pattern.hostname();
    if (component == "port")
        return pattern.port();
    if (component == "pathname")
        return pattern.pathname();
    if (component == "search")
        return pattern.search();
    // Any name not matched above ends here, so callers should pass only names from kComponents.
    return pattern.hash();
}

const UrlPatternComponentResult& componentResult(const UrlPatternResult& result,
                                                 std::string_view component) {
    if (component == "protocol")
        return result.protocol;
    if (component == "username")
        return result.username;
    if (component == "password")
        return result.password;
    if (component == "hostname")
        return result.hostname;
    if (component == "port")
        return result.port;
    if (component == "pathname")
        return result.pathname;
    if (component == "search")
        return result.search;
    return result.hash;
}

// Gives the base URL's value for a component in pattern form, without the leading "?" or "#".
// Username and password give nullopt, which sends the caller to its wildcard default, whereas a
// missing port, query or fragment gives an empty string that the caller uses as it is.
std::optional<std::string> baseUrlGetter(const Url& url, std::string_view component) {
    if (component == "protocol")
        return url.scheme();
    if (component == "hostname")
        return url.host();
    if (component == "port")
        return url.port() ? std::to_string(*url.port()) : "";
    if (component == "pathname")
        return url.path();
    if (component == "search")
        return url.search().empty() ? "" : url.search().substr(1);
    if (component == "hash")
        return url.hash().empty() ? "" : url.hash().substr(1);
    return std::nullopt;
}

bool listed(const json& entry, std::string_view key, std::string_view component) {
    if (!entry.contains(key)) {
        return false;
    }
    for (const json& name : entry[key]) {
        if (name == component) {
            return true;
        }
    }
    return false;
}

// The pattern string the harness expects when the entry does not spell it out.
std::string defaultPatternString(const json& entry, std::string_view component) {
    // For each component, the ones whose presence in the init stops it from inheriting from the
    // base URL. Each key of kComponents needs a row, since the lookup uses at(), which throws for
    // an unknown key.
    static const std::map<std::string_view, std::vector<std::string>> earlier{
        {"protocol", {}},
        {"hostname", {"protocol"}},
        {"port", {"protocol", "hostname"}},
        {"username", {}},
        {"password", {}},
        {"pathname", {"protocol", "hostname", "port"}},
        {"search", {"protocol", "hostname", "port", "pathname"}},
        {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
    };
    const json& patternArguments = entry["pattern"];
    const json first = patternArguments.empty() ? json::object() : patternArguments[0];
    std::optional<Url> base;
    // A baseURL inside the init takes precedence over one given as the second argument. If the
    // text doesn't parse, base stays empty and the wildcard default applies.
    if (first.is_object() && first.contains("baseURL")) {
        base = Url::parse(first["baseURL"].get<std::string>());
    } else if (patternArguments.size() > 1 && patternArguments[1].is_string()) {
        base = Url::parse(patternArguments[1].get<std::string>());
    }
    // This list is consulted before the init's own value, so it overrides every rule below.
    if (listed(entry, "exactly_empty_components", component)) {
        return "";
    }
    const std::string name(component);
    if (first.is_object() && first.contains(name) && first[name] != "") {
        return first[name];
    }
    if (first.is_object()) {
        for (const std::string& before : earlier.at(component)) {
            if (first.contains(before)) {
                return "*";
            }
        }
    }
    if (base) {
        if (auto value = baseUrlGetter(*base, component)) {
            return *value;
        }
    }
    return "*";
}

std::string describeGroups(const std::map<std::string, std::optional<std::string>>& groups) {
    json described = json::object();
    for (const auto& [name, value] : groups) {
        // A group that took no part in the match prints as null, so a failure message tells it
        // apart from one that matched an empty string.
        described[name] = value ? json(*value) : json();
    }
    return described.dump();
}

bool sameInput(const UrlPatternInput& got, const json& expected) {
    if (const auto* text = std::get_if<std::string>(&got)) {
        return expected.is_string() && *text == expected.get<std::string>();
    }
    if (!expected.is_object()) {
        return false;
    }
    const UrlPatternInit& init = std::get<UrlPatternInit>(got);
    // The expected object goes through the same conversion as the constructor's input, so an
    // absent field equals only an absent field, not an empty string.
    const UrlPatternInit wanted = initFrom(expected);
    return init.protocol == wanted.protocol && init.username == wanted.username &&
           init.password == wanted.password && init.hostname == wanted.hostname &&
           init.port == wanted.port && init.pathname == wanted.pathname &&
           init.search == wanted.search && init.hash == wanted.hash;
}

// What is wrong with one entry's result, or nothing.
std::string mismatch(const json& entry) {
    const Arguments constructor = argumentsFrom(entry["pattern"]);
    auto created = UrlPattern::create(constructor.input, constructor.baseUrl, constructor.options);
    // This has to be settled before the pattern is taken out of the variant, since an entry that
    // expects an error has no pattern to inspect.
    if (entry.value("expected_obj", json()) == "error") {
        return std::holds_alternative<UrlPatternError>(created) ? "" : "constructed, must fail";
    }
    if (const auto* error = std::get_if<UrlPatternError>(&created)) {
        return "does not construct: " + error->message;
    }
    const UrlPattern& pattern = std::get<UrlPattern>(created);
    // From here on differences accumulate, each starting with a space so that they can be joined,
    // and later returns carry the earlier ones along.
    std::string problems;
    const json expectedObject = entry.value("expected_obj", json::object());
    for (const char* component : kComponents) {
        const std::string expected = expectedObject.contains(component)
                                         ? expectedObject[component].get<std::string>()
                                         : defaultPatternString(entry, component);
        if (patternString(pattern, component) != expected) {
            problems += std::string(" ") + component + " pattern " +
                        patternString(pattern, component) + " (expected " + expected + ")";
        }
    }
    if (!entry.contains("inputs")) {
        return problems;
    }
    const Arguments call = argumentsFrom(entry["inputs"]);
    const auto outcome = pattern.exec(call.input, call.baseUrl);
    // The entry is const, so this lookup inserts nothing and relies on every entry with inputs
    // also having this key.
    const json& expectedMatch = entry["expected_match"];
    if (expectedMatch == "error") {
        return problems +
               (std::holds_alternative<UrlPatternError>(outcome) ? "" : " exec must fail");
    }
    if (const auto* error = std::get_if<UrlPatternError>(&outcome)) {
        return problems + " exec fails: " + error->message;
    }
    // Failure was handled above, so an empty optional here means that exec() ran and found no
    // match.
    const auto& result = std::get<std::optional<UrlPatternResult>>(outcome);
    if (expectedMatch.is_null()) {
        return problems + (result ? " matches, must not" : "");
    }
    if (!result) {
        return problems + " does not match";
    }
    // Without an inputs list of its own, the expected match must echo the call's arguments, so a
    // call with a base URL expects two inputs.
    const json& expectedInputs =
        expectedMatch.contains("inputs") ? expectedMatch["inputs"] : entry["inputs"];
    if (result->inputs.size() != expectedInputs.size()) {
        problems += " inputs differ in number";
    } else {
        for (std::size_t i = 0; i < result->inputs.size(); ++i) {
            if (!sameInput(result->inputs[i], expectedInputs[i])) {
                problems += " inputs[" + std::to_string(i) + "] differs";
            }
        }
    }
    for (const char* component : kComponents) {
        json expected = expectedMatch.value(component, json());
        // A component left out of the expected match is taken to have matched empty text. Its
        // pattern is then normally the wildcard, which captures that text as group "0"; a
        // component listed as exactly empty has no wildcard and so no groups.
        if (expected.is_null()) {
            expected = {{"input", ""}, {"groups", json::object()}};
            if (!listed(entry, "exactly_empty_components", component)) {
                expected["groups"]["0"] = "";
            }
        }
        const UrlPatternComponentResult& got = componentResult(*result, component);
        // Comparing whole maps also catches missing or extra groups, and a JSON null becomes
        // nullopt to stand for an unmatched group.
        std::map<std::string, std::optional<std::string>> groups;
        for (const auto& [name, value] : expected["groups"].items()) {
            groups[name] = value.is_null() ? std::nullopt : std::optional(value.get<std::string>());
        }
        if (got.input != expected["input"].get<std::string>() || got.groups != groups) {
            problems += std::string(" ") + component + " result " + got.input + " " +
                        describeGroups(got.groups) + " (expected " + expected.dump() + ")";
        }
    }
    return problems;
}

TEST(UrlPatternConformance, EveryEntryOfTheWebPlatformTests) {
    int checked = 0;
    std::vector<std::string> failures;
    for (const json& entry : testing::loadWptData("urlpatterntestdata.json")) {
        ++checked;
        std::string problem;
        // Catching per entry turns an exception, such as a JSON type error, into that entry's
        // failure and lets the loop go on. Loading happens outside the try, so data that doesn't
        // parse ends the whole test.
        try {
            problem = mismatch(entry);
        } catch (const std::exception& error) {
            problem = std::string("threw ") + error.what();
        }
        if (!problem.empty()) {
            failures.push_back(entry["pattern"].dump() + " with " +
                               entry.value("inputs", json()).dump() + ":" + problem);
        }
    }
    // Guards against a truncated or changed data file passing unnoticed; the number has to follow
    // when the data is updated. EXPECT rather than ASSERT lets the failures below still be
    // reported.
    EXPECT_EQ(checked, 353);
    for (const std::string& failure : failures) {
        ADD_FAILURE() << failure;
    }
}

}  // namespace
}  // namespace halvardine::url
