/*
 * Holds the registered command groups and routes a call to one by name, with an unknown name and a
 * declined command reported as different outcomes. One mutex guards both adding and dispatching.
 */
#include "policy/command_group.hpp"

namespace halvardine::policy {

CommandGroup::~CommandGroup() = default;

void CommandGroupRegistry::add(std::unique_ptr<CommandGroup> group) {
    const std::lock_guard lock(mutex_);
    groups_.push_back(std::move(group));
}

GroupDispatch CommandGroupRegistry::dispatch(std::string_view groupName, bridge::CallRecord& call,
                                             const Resolution& resolution,
                                             bridge::Responder& responder) const {
    const std::lock_guard lock(mutex_);
    // A later group registered under a name already taken is not reached, even when the first one
    // declines.
    for (const auto& group : groups_) {
        if (group->name() == groupName) {
            return group->handle(call, resolution, responder) ? GroupDispatch::Handled
                                                              : GroupDispatch::NotHandled;
        }
    }
    return GroupDispatch::NoSuchGroup;
}

}  // namespace halvardine::policy
