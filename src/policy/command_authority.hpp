#pragma once

// Placeholder until the permission catalogue lands: the shell context owns one
// authority built at start-up.
namespace halvardine::policy {

class CommandAuthority {
public:
    static CommandAuthority compiledIn() { return CommandAuthority{}; }
};

}  // namespace halvardine::policy
