/*
 * Turns constant tables of command names into the permission catalogue, a map from manifest key to
 * manifest. Each row of kGroups names a group and its two lists of commands; groupManifest() makes
 * an allow and a deny permission for every command listed and puts the allow ones of the first
 * list into the group's default set. compiledInManifests() runs this over the rows and adds the
 * "core" manifest, whose default set refers to the groups' sets. The result is built afresh on
 * each call and shares no state.
 */
#include "policy/policy_manifest.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace halvardine::policy {
namespace {

// The commands of one group: first those whose allow- permissions make up the
// group's default set, in the set's order, then the rest.
struct GroupCommands {
    std::string_view group;
    // The spans and views refer to constant arrays and string literals with static storage, so
    // they stay valid for the whole run.
    std::span<const std::string_view> defaultSet;
    std::span<const std::string_view> others;
};

// Array order matters here: it becomes the order of the references in the group's default set.
constexpr std::string_view kPathDefault[] = {
    "resolve_directory", "resolve", "normalize", "join",
    "dirname",           "extname", "basename",  "is_absolute",
};

constexpr std::string_view kEventDefault[] = {"listen", "unlisten", "emit", "emit_to"};

constexpr std::string_view kWindowDefault[] = {
    "get_all_windows",    "scale_factor",
    "inner_position",     "outer_position",
    "inner_size",         "outer_size",
    "is_fullscreen",      "is_minimized",
    "is_maximized",       "is_focused",
    "is_decorated",       "is_resizable",
    "is_maximizable",     "is_minimizable",
    "is_closable",        "is_visible",
    "is_enabled",         "title",
    "current_monitor",    "primary_monitor",
    "monitor_from_point", "available_monitors",
    "cursor_position",    "theme",
    "is_always_on_top",   "activity_name",
    "scene_identifier",   "internal_toggle_maximize",
};

// These commands get permissions too, but the default set leaves them out, so granting one means
// naming its own allow permission. Moving a name to kWindowDefault widens what the default set
// covers.
constexpr std::string_view kWindowOthers[] = {
    "center",
    "close",
    "create",
    "destroy",
    "hide",
    "maximize",
    "minimize",
    "request_user_attention",
    "set_always_on_bottom",
    "set_always_on_top",
    "set_background_color",
    "set_badge_count",
    "set_badge_label",
    "set_closable",
    "set_content_protected",
    "set_cursor_grab",
    "set_cursor_icon",
    "set_cursor_position",
    "set_cursor_visible",
    "set_decorations",
    "set_effects",
    "set_enabled",
    "set_focus",
    "set_focusable",
    "set_fullscreen",
    "set_icon",
    "set_ignore_cursor_events",
    "set_max_size",
    "set_maximizable",
    "set_min_size",
    "set_minimizable",
    "set_overlay_icon",
    "set_position",
    "set_progress_bar",
    "set_resizable",
    "set_shadow",
    "set_simple_fullscreen",
    "set_size",
    "set_size_constraints",
    "set_skip_taskbar",
    "set_theme",
    "set_title",
    "set_title_bar_style",
    "set_visible_on_all_workspaces",
    "show",
    "start_dragging",
    "start_resize_dragging",
    "toggle_maximize",
    "unmaximize",
    "unminimize",
};

constexpr std::string_view kWebviewDefault[] = {"get_all_webviews", "webview_position",
                                                "webview_size", "internal_toggle_devtools"};

constexpr std::string_view kWebviewOthers[] = {
    "clear_all_browsing_data",
    "create_webview",
    "create_webview_window",
    "print",
    "reparent",
    "set_webview_auto_resize",
    "set_webview_background_color",
    "set_webview_focus",
    "set_webview_position",
    "set_webview_size",
    "set_webview_zoom",
    "webview_close",
    "webview_hide",
    "webview_show",
};

constexpr std::string_view kAppDefault[] = {
    "version",         "name",
    "shell_version",   "identifier",
    "bundle_type",     "register_listener",
    "remove_listener", "supports_multiple_windows",
};

constexpr std::string_view kAppOthers[] = {
    "app_hide",          "app_show",      "default_window_icon", "fetch_data_store_identifiers",
    "remove_data_store", "set_app_theme", "set_dock_visibility",
};

// Names need to be unique within a group only: "new" also occurs in the menu and tray lists, and
// each group has its own manifest to hold "allow-new".
constexpr std::string_view kImageDefault[] = {"new", "from_bytes", "from_path", "rgba", "size"};

constexpr std::string_view kResourcesDefault[] = {"close"};

constexpr std::string_view kMenuDefault[] = {
    "new",
    "append",
    "prepend",
    "insert",
    "remove",
    "remove_at",
    "items",
    "get",
    "popup",
    "create_default",
    "set_as_app_menu",
    "set_as_window_menu",
    "text",
    "set_text",
    "is_enabled",
    "set_enabled",
    "set_accelerator",
    "set_as_windows_menu_for_nsapp",
    "set_as_help_menu_for_nsapp",
    "is_checked",
    "set_checked",
    "set_icon",
};

constexpr std::string_view kTrayDefault[] = {
    "new",
    "get_by_id",
    "remove_by_id",
    "set_icon",
    "set_menu",
    "set_tooltip",
    "set_title",
    "set_visible",
    "set_temp_dir_path",
    "set_icon_as_template",
    "set_icon_with_as_template",
    "set_show_menu_on_left_click",
};

// The groups in the order in which the "core" default set lists their default sets.
constexpr std::array<GroupCommands, 9> kGroups = {{
    {"path", kPathDefault, {}},
    {"event", kEventDefault, {}},
    {"window", kWindowDefault, kWindowOthers},
    {"webview", kWebviewDefault, kWebviewOthers},
    {"app", kAppDefault, kAppOthers},
    {"image", kImageDefault, {}},
    {"resources", kResourcesDefault, {}},
    {"menu", kMenuDefault, {}},
    {"tray", kTrayDefault, {}},
}};

constexpr std::string_view kCoreKey = "core";
constexpr std::string_view kDefaultSetIdentifier = "default";

// "set_checked" becomes "set-checked": identifiers use hyphens where command
// names use underscores, and differ in nothing else.
std::string identifierSuffix(std::string_view command) {
    std::string suffix(command);
    std::replace(suffix.begin(), suffix.end(), '_', '-');
    return suffix;
}

// Has to yield the same text as the allow identifier made in addCommand(), because the default set
// finds its permissions by that text.
std::string allowIdentifier(std::string_view command) {
    return "allow-" + identifierSuffix(command);
}

// Adds the pair of permissions for one command. For "set_icon" these are "allow-set-icon" and
// "deny-set-icon"; the command lists inside them keep the underscore spelling "set_icon", which is
// the command's actual name.
void addCommand(PolicyManifest& manifest, std::string_view command) {
    const std::string suffix = identifierSuffix(command);
    Permission allow{.identifier = "allow-" + suffix};
    allow.commands.allow.emplace_back(command);
    Permission deny{.identifier = "deny-" + suffix};
    deny.commands.deny.emplace_back(command);
    // The key is copied from the identifier before the permission is moved into the map, as a pair
    // builds its first member first. emplace() leaves an existing entry alone, so a command listed
    // twice, or two differing only in "_" and "-", would keep the first permission.
    manifest.permissions.emplace(allow.identifier, std::move(allow));
    manifest.permissions.emplace(deny.identifier, std::move(deny));
}

// Builds the manifest of one group. The default set keeps the table's order, while the permissions
// map sorts by identifier.
PolicyManifest groupManifest(const GroupCommands& group) {
    PolicyManifest manifest{.defaultSet =
                                PermissionSet{.identifier = std::string(kDefaultSetIdentifier)}};
    for (const std::string_view command : group.defaultSet) {
        // The reference is the bare identifier, such as "allow-resolve-directory", with no
        // manifest key in front, unlike those in the "core" set.
        manifest.defaultSet->permissions.push_back(allowIdentifier(command));
        addCommand(manifest, command);
    }
    for (const std::string_view command : group.others) {
        addCommand(manifest, command);
    }
    return manifest;
}

// Gives "core:path" for "path", the key under which the group's manifest is stored.
std::string manifestKey(std::string_view group) {
    return std::string(kCoreKey) + ":" + std::string(group);
}

}  // namespace

ManifestMap compiledInManifests() {
    ManifestMap manifests;
    PermissionSet coreDefault{.identifier = std::string(kDefaultSetIdentifier)};
    for (const GroupCommands& group : kGroups) {
        const std::string key = manifestKey(group.group);
        // For "path" this appends "core:path:default". The reference and the map entry share one
        // key, so each reference in the "core" set has a manifest behind it.
        coreDefault.permissions.push_back(key + ":" + std::string(kDefaultSetIdentifier));
        manifests.emplace(key, groupManifest(group));
    }
    // Added after the loop, since the set is moved from here and must be complete by then. This
    // manifest has no permissions of its own, only the bundle of references.
    manifests.emplace(kCoreKey, PolicyManifest{.defaultSet = std::move(coreDefault)});
    return manifests;
}

}  // namespace halvardine::policy
