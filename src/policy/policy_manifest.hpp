#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace halvardine::policy {

// Maps keyed by text order their keys by plain byte comparison (std::string's
// comparison is memcmp's), and std::less<> lets a std::string_view look a key up
// without building a string first.
template <typename Value>
using TextMap = std::map<std::string, Value, std::less<>>;

enum class TargetPlatform { Linux, MacOS, Windows, Android, IOS };

// One permission of a command group: the commands a grant of it allows or denies,
// and the scope values it would hand to them.
struct Permission {
    std::string identifier;
    // A revision number; when present it is positive.
    std::optional<std::uint64_t> version;
    std::optional<std::string> description;
    struct Commands {
        std::vector<std::string> allow;
        std::vector<std::string> deny;
    } commands;
    struct Scope {
        std::optional<std::vector<nlohmann::json>> allow;
        std::optional<std::vector<nlohmann::json>> deny;
    } scope;
    // Where the permission applies; absent means everywhere.
    std::optional<std::vector<TargetPlatform>> platforms;
};

// A named bundle of permission references. A reference is a manifest key, a colon
// and an identifier within that manifest: "core:path:default" names the default
// set of "core:path", and "core:default" the default set of "core".
struct PermissionSet {
    std::string identifier;
    std::string description;
    std::vector<std::string> permissions;
};

// The permission catalogue of one manifest key ("core" or "core:" + group name).
struct PolicyManifest {
    // The group's everyday permissions; its identifier is always "default".
    std::optional<PermissionSet> defaultSet;
    TextMap<Permission> permissions;
    TextMap<PermissionSet> permissionSets;
    std::optional<nlohmann::json> globalScopeSchema;
};

using ManifestMap = TextMap<PolicyManifest>;

// The ten manifests compiled into this program: "core", whose default set bundles
// the default sets of the nine command groups, and one manifest per group with an
// allow- and a deny- permission for each of its commands.
ManifestMap compiledInManifests();

}  // namespace halvardine::policy
