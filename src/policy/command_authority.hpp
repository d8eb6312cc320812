#pragma once

#include <mutex>
#include <string_view>

#include "policy/call_origin.hpp"
#include "policy/calling_web_view.hpp"
#include "policy/policy_manifest.hpp"
#include "policy/resolved_policy.hpp"

namespace halvardine::policy {

// What the grant tables say about one call, read in one go under the authority's
// lock.
struct GrantLookup {
    Resolution resolution;
    bool hasAppManifest = false;
};

// The permission catalogue and the grant tables, fixed at start-up and consulted
// for every page call. The mutex makes the type neither copyable nor movable;
// compiledIn() returns by value all the same, since the result is built in place.
class CommandAuthority {
  public:
    CommandAuthority(ManifestMap manifests, ResolvedPolicy policy);

    // The catalogue as compiled in, with grant tables that grant nothing: no
    // entry, no scope and no application manifest.
    static CommandAuthority compiledIn();

    // The catalogue never changes after construction, so it is read without the
    // lock; only the grant tables are consulted on the call path.
    const ManifestMap& manifests() const { return manifests_; }

    // Looks a call up in the grant tables. A matching deny entry (or a remote one whose
    // page pattern cannot be evaluated, for a remote page) refuses it
    // whatever its labels; otherwise the allow entries whose context matches and
    // whose webview- or window-label globs match the caller approve it. The
    // caller's window label is read under its window reference's lock, which is
    // taken inside this authority's lock and never the other way round.
    GrantLookup resolve(std::string_view commandKey, const CallOrigin& origin,
                        const CallingWebView& caller) const;

  private:
    mutable std::mutex mutex_;
    const ManifestMap manifests_;
    const ResolvedPolicy policy_;
};

// Whether a Unix shell glob matches a label: "*" any text, "?" any one character,
// "[a-c]" and "[!a-c]" one character in or outside a list; case-sensitive, with no
// special meaning for "/" or a leading ".". A NUL in either matches nothing.
bool labelGlobMatches(const std::string& pattern, const std::string& label);

}  // namespace halvardine::policy
