// Prints the package identity and the application identifier as CMake variables, for the
// package builder: the Debian package takes its name, version and summary from the same
// record the running program shows in its About dialog, so the two cannot drift apart.

#include <cstdio>
#include <string>
#include <string_view>

#include "app/built_in_settings.hpp"
#include "app/package_identity.hpp"

namespace {

// A CMake quoted argument: backslashes, quotes and dollar signs are escaped.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"' || c == '$') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

void print(std::string_view variable, std::string_view value) {
    std::printf("set(%.*s %s)\n", static_cast<int>(variable.size()), variable.data(),
                quoted(value).c_str());
}

}  // namespace

int main() {
    using namespace halvardine::app;
    // The frontend address plays no part in the identity; any that parses will do.
    const BuiltInSettings settings =
        makeBuiltInSettings({.frontendLocation = "https://localhost/"});
    const PackageIdentity identity = makePackageIdentity(settings);
    print("CPACK_PACKAGE_NAME", identity.packageName);
    print("CPACK_PACKAGE_VERSION", identity.version.toString());
    print("CPACK_PACKAGE_DESCRIPTION_SUMMARY", identity.description);
    print("HALVARDINE_PRODUCT_NAME", identity.name);
    print("HALVARDINE_IDENTIFIER", settings.identifier);
    return 0;
}
