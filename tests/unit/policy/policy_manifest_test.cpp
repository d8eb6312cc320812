/*
 * Pins down the permission catalogue that compiledInManifests() returns: which manifests exist,
 * how many permissions and default set entries each has, and how identifiers relate to commands. A
 * fixture holds the catalogue, and the tests read it by key or walk it whole. Fixed tables carry
 * the counts and a few literal names, while one loop applies the naming rule to each permission.
 * Adding a command to the catalogue means updating its row and both totals, 326 permissions and
 * 163 commands.
 */
#include "policy/policy_manifest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace halvardine::policy {
namespace {

class CompiledInCatalogue : public testing::Test {
  protected:
    // googletest makes a new fixture object for each test, so each one gets its own catalogue, and
    // references returned by manifest() last until that test ends.
    const ManifestMap manifests = compiledInManifests();

    const PolicyManifest& manifest(const std::string& key) const { return manifests.at(key); }
};

TEST_F(CompiledInCatalogue, HasTenManifestsWithTheirCommandAndDefaultSetCounts) {
    struct Row {
        const char* key;
        // Not read from the manifest but checked through its permissions, two per command:
        // core:window has 78 commands and so 156 permissions.
        std::size_t commands;
        std::size_t inDefaultSet;
    };
    const Row rows[] = {
        {"core", 0, 9},           {"core:app", 15, 8},   {"core:event", 4, 4},
        {"core:image", 5, 5},     {"core:menu", 22, 22}, {"core:path", 8, 8},
        {"core:resources", 1, 1}, {"core:tray", 12, 12}, {"core:webview", 18, 4},
        {"core:window", 78, 28},
    };
    std::vector<std::string> keys;
    std::size_t permissions = 0;
    for (const auto& [key, value] : manifests) {
        keys.push_back(key);
        permissions += value.permissions.size();
    }
    std::vector<std::string> expectedKeys;
    for (const Row& row : rows) {
        expectedKeys.emplace_back(row.key);
        const PolicyManifest& m = manifest(row.key);
        EXPECT_EQ(m.permissions.size(), 2 * row.commands) << row.key;
        // ASSERT leaves the test here on failure, because the next lines dereference defaultSet.
        ASSERT_TRUE(m.defaultSet) << row.key;
        EXPECT_EQ(m.defaultSet->identifier, "default") << row.key;
        EXPECT_EQ(m.defaultSet->permissions.size(), row.inDefaultSet) << row.key;
        EXPECT_TRUE(m.permissionSets.empty()) << row.key;
        EXPECT_FALSE(m.globalScopeSchema) << row.key;
    }
    // The loop above visits only the listed keys, so this is what catches an extra manifest. Both
    // vectors are compared in order, so the rows must stand in the map's iteration order.
    EXPECT_EQ(keys, expectedKeys);
    // Twice the commands column, which adds up to 163.
    EXPECT_EQ(permissions, 326u);
}

TEST_F(CompiledInCatalogue, CoreBundlesTheGroupDefaultSetsInOrder) {
    const PolicyManifest& core = manifest("core");
    EXPECT_TRUE(core.permissions.empty());
    ASSERT_TRUE(core.defaultSet);
    EXPECT_EQ(core.defaultSet->permissions,
              (std::vector<std::string>{
                  "core:path:default", "core:event:default", "core:window:default",
                  "core:webview:default", "core:app:default", "core:image:default",
                  "core:resources:default", "core:menu:default", "core:tray:default"}));
}

TEST_F(CompiledInCatalogue, DefaultSetsKeepTheirListedOrder) {
    EXPECT_EQ(manifest("core:app").defaultSet->permissions,
              (std::vector<std::string>{"allow-version", "allow-name", "allow-shell-version",
                                        "allow-identifier", "allow-bundle-type",
                                        "allow-register-listener", "allow-remove-listener",
                                        "allow-supports-multiple-windows"}));
    EXPECT_EQ(manifest("core:webview").defaultSet->permissions,
              (std::vector<std::string>{"allow-get-all-webviews", "allow-webview-position",
                                        "allow-webview-size", "allow-internal-toggle-devtools"}));
    // Only the two ends of this list are pinned; its length, 28, is checked with the counts.
    const auto& window = manifest("core:window").defaultSet->permissions;
    EXPECT_EQ(window.front(), "allow-get-all-windows");
    EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
}

// Each command has exactly one allow- and one deny- permission, named after it with
// hyphens for underscores; default sets list only allow- permissions of their own
// manifest; and nothing optional is filled in.
TEST_F(CompiledInCatalogue, EveryPermissionFollowsTheNamingAndShapeRule) {
    std::size_t commands = 0;
    for (const auto& [key, m] : manifests) {
        for (const auto& [identifier, permission] : m.permissions) {
            EXPECT_EQ(permission.identifier, identifier);
            const bool allow = identifier.starts_with("allow-");
            // Past this point a name that does not start with allow- is certain to start with
            // deny-, which the two choices below rely on.
            ASSERT_TRUE(allow || identifier.starts_with("deny-")) << identifier;
            const auto& named = allow ? permission.commands.allow : permission.commands.deny;
            const auto& other = allow ? permission.commands.deny : permission.commands.allow;
            ASSERT_EQ(named.size(), 1u) << identifier;
            EXPECT_TRUE(other.empty()) << identifier;
            // Rebuilds the identifier from the command: set_checked becomes set-checked, and with
            // its prefix allow-set-checked or deny-set-checked.
            std::string hyphenated = named.front();
            std::replace(hyphenated.begin(), hyphenated.end(), '_', '-');
            EXPECT_EQ(identifier, (allow ? "allow-" : "deny-") + hyphenated);
            EXPECT_EQ(m.permissions.count((allow ? "deny-" : "allow-") + hyphenated), 1u);
            EXPECT_FALSE(permission.version || permission.description || permission.scope.allow ||
                         permission.scope.deny || permission.platforms)
                << identifier;
            // Counts the allow- half only, so that a command with its pair of permissions counts
            // once.
            commands += allow ? 1 : 0;
        }
        // The entries of core name other manifests' sets, such as core:path:default, so neither
        // check below would hold for it.
        if (key != "core") {
            for (const std::string& reference : m.defaultSet->permissions) {
                EXPECT_TRUE(reference.starts_with("allow-")) << key << " " << reference;
                EXPECT_EQ(m.permissions.count(reference), 1u) << key << " " << reference;
            }
        }
    }
    EXPECT_EQ(commands, 163u);
}

TEST_F(CompiledInCatalogue, IdentifiersNameTheirCommands) {
    struct Row {
        const char* manifest;
        const char* identifier;
        const char* allows;
    };
    for (const Row& row : {
             Row{"core:menu", "allow-set-as-windows-menu-for-nsapp",
                 "set_as_windows_menu_for_nsapp"},
             Row{"core:menu", "allow-set-checked", "set_checked"},
             Row{"core:path", "allow-resolve-directory", "resolve_directory"},
             Row{"core:window", "allow-set-visible-on-all-workspaces",
                 "set_visible_on_all_workspaces"},
             Row{"core:tray", "allow-new", "new"},
             Row{"core:resources", "allow-close", "close"},
         }) {
        const Permission& permission = manifest(row.manifest).permissions.at(row.identifier);
        // Comparing the whole vector also fails if the permission allows a second command.
        EXPECT_EQ(permission.commands.allow, std::vector<std::string>{row.allows})
            << row.identifier;
    }
    EXPECT_EQ(manifest("core:menu").permissions.at("deny-set-as-help-menu-for-nsapp").commands.deny,
              std::vector<std::string>{"set_as_help_menu_for_nsapp"});
}

}  // namespace
}  // namespace halvardine::policy
