#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "policy/page_address_pattern.hpp"
#include "policy/policy_manifest.hpp"

namespace halvardine::policy {

// Calls from the frontend's own pages.
struct LocalContext {};
// Calls from any other page whose address the pattern matches.
struct RemoteContext {
    PageAddressPattern urlPattern;
};
using ExecutionContext = std::variant<LocalContext, RemoteContext>;

// One allow or deny entry of the grant tables. Label patterns are shell globs.
struct PolicyEntry {
    ExecutionContext context = LocalContext{};
    std::vector<std::string> windowLabels;
    std::vector<std::string> webviewLabels;
    // A key into ResolvedPolicy::commandScopes.
    std::optional<std::uint64_t> scopeId;
};

// The values a command is handed as allowed and denied scope.
struct Scope {
    std::vector<nlohmann::json> allow;
    std::vector<nlohmann::json> deny;
};

// The grant tables: per command key, the entries that allow or deny it.
struct ResolvedPolicy {
    TextMap<std::vector<PolicyEntry>> allowed;
    TextMap<std::vector<PolicyEntry>> denied;
    std::map<std::uint64_t, Scope> commandScopes;
    // Keyed by manifest key; the scope holds for every command of that group.
    TextMap<Scope> globalScopes;
    // Set when the application declared a manifest for its own commands. Its own
    // commands then need a grant even from a local page.
    bool hasAppManifest = false;
};

// What the grant tables say about one call: nothing, or the non-empty list of
// entries that approve it, in table order. Commands may read the entries' scopes.
using Resolution = std::optional<std::vector<PolicyEntry>>;

}  // namespace halvardine::policy
