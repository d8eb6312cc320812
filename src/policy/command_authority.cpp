#include "policy/command_authority.hpp"

#include <fnmatch.h>

#include <algorithm>

namespace halvardine::policy {
namespace {

// Which table an entry comes from: an entry whose pattern cannot be read errs
// towards refusing, so it denies every remote page and allows none.
enum class EntryKind { Allow, Deny };

bool contextMatches(const ExecutionContext& context, const CallOrigin& origin, EntryKind kind) {
    if (std::holds_alternative<LocalContext>(context)) {
        return std::holds_alternative<LocalOrigin>(origin);
    }
    const auto* remote = std::get_if<RemoteOrigin>(&origin);
    if (remote == nullptr) {
        return false;
    }
    // A pattern that cannot say whether the page matches (it cannot be read, or its
    // match was given up) fails closed: a deny entry applies, an allow entry does not.
    return std::get<RemoteContext>(context)
        .urlPattern.matches(remote->pageUrl)
        .value_or(kind == EntryKind::Deny);
}

bool anyGlobMatches(const std::vector<std::string>& patterns, const std::string& label) {
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
        return labelGlobMatches(pattern, label);
    });
}

template <typename Entries>
const std::vector<PolicyEntry>* entriesFor(const Entries& table, std::string_view commandKey) {
    const auto found = table.find(commandKey);
    return found == table.end() ? nullptr : &found->second;
}

}  // namespace

bool labelGlobMatches(const std::string& pattern, const std::string& label) {
    // fnmatch reads C strings and would stop at a NUL, matching a label by its first
    // part only, so a NUL in either matches nothing.
    if (pattern.find('\0') != std::string::npos || label.find('\0') != std::string::npos) {
        return false;
    }
    // Flags 0: no FNM_PATHNAME or FNM_PERIOD, so "/" and a leading "." are plain
    // characters.
    return fnmatch(pattern.c_str(), label.c_str(), 0) == 0;
}

CommandAuthority::CommandAuthority(ManifestMap manifests, ResolvedPolicy policy)
    : manifests_(std::move(manifests)), policy_(std::move(policy)) {}

CommandAuthority CommandAuthority::compiledIn() {
    return CommandAuthority(compiledInManifests(), ResolvedPolicy{});
}

GrantLookup CommandAuthority::resolve(std::string_view commandKey, const CallOrigin& origin,
                                      const CallingWebView& caller) const {
    const std::lock_guard authorityLock(mutex_);
    GrantLookup lookup{.hasAppManifest = policy_.hasAppManifest};
    {
        // Held across both tables, so that the deny and the allow decision see
        // the same window.
        const std::lock_guard windowLock(caller.window.mutex);
        if (const auto* denied = entriesFor(policy_.denied, commandKey)) {
            // A deny entry is not limited by labels: its context alone decides.
            if (std::any_of(denied->begin(), denied->end(), [&](const PolicyEntry& entry) {
                    return contextMatches(entry.context, origin, EntryKind::Deny);
                })) {
                return lookup;
            }
        }
        if (const auto* allowed = entriesFor(policy_.allowed, commandKey)) {
            std::vector<PolicyEntry> approving;
            for (const PolicyEntry& entry : *allowed) {
                if (contextMatches(entry.context, origin, EntryKind::Allow) &&
                    (anyGlobMatches(entry.webviewLabels, caller.label) ||
                     anyGlobMatches(entry.windowLabels, caller.window.windowLabel))) {
                    approving.push_back(entry);
                }
            }
            if (!approving.empty()) {
                lookup.resolution = std::move(approving);
            }
        }
    }
    return lookup;
}

}  // namespace halvardine::policy
