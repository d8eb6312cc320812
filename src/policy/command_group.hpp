#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "bridge/call_record.hpp"
#include "bridge/responder.hpp"
#include "policy/resolved_policy.hpp"

namespace halvardine::policy {

// A set of built-in commands, called by pages as "plugin:" + name + "|" + command.
class CommandGroup {
  public:
    virtual ~CommandGroup();

    virtual std::string_view name() const = 0;

    // Receives a call whose command key has been cut down to the command name.
    // Returns whether the group serves that command; when it does, it has answered
    // the call or kept the responder to answer later, and the gate adds nothing.
    virtual bool handle(bridge::CallRecord& call, const Resolution& resolution,
                        bridge::Responder& responder) = 0;
};

enum class GroupDispatch { Handled, NotHandled, NoSuchGroup };

// The registered command groups, searched in registration order.
class CommandGroupRegistry {
  public:
    void add(std::unique_ptr<CommandGroup> group);

    // Hands the call to the first group with that name. The registry's lock is
    // held while the group handles the call, so a group must not register groups
    // from its handler.
    GroupDispatch dispatch(std::string_view groupName, bridge::CallRecord& call,
                           const Resolution& resolution, bridge::Responder& responder) const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<CommandGroup>> groups_;
};

// The application's own commands, called by their bare names. It receives the call
// with its full key and returns whether it served it, as a group does.
using ApplicationHandler = std::function<bool(
    bridge::CallRecord& call, const Resolution& resolution, bridge::Responder& responder)>;

// This application defines no commands of its own.
inline bool handleNoApplicationCommand(bridge::CallRecord&, const Resolution&, bridge::Responder&) {
    return false;
}

}  // namespace halvardine::policy
