#include "policy/gate.hpp"

#include <cstdio>

#include "bridge/command_key.hpp"

namespace halvardine::policy {
namespace {

constexpr std::string_view kGroupPrefix = "plugin:";

// Compares the received key with this launch's key in time that depends on the
// received key's length only: every byte is looked at and differences are
// gathered rather than returned at the first one, so that a page cannot learn the
// key a byte at a time by timing the gate. The volatile accumulator keeps the
// compiler from turning the loop back into an early exit.
bool keysEqual(std::string_view expected, std::string_view received) {
    volatile unsigned char difference = expected.size() == received.size() ? 0 : 1;
    for (std::size_t i = 0; i < received.size(); ++i) {
        const unsigned char want =
            i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
        difference = difference | (want ^ static_cast<unsigned char>(received[i]));
    }
    return difference == 0;
}

bool needsApproval(const CommandTarget& target, std::string_view commandKey,
                   const CallOrigin& origin, bool hasAppManifest) {
    if (std::holds_alternative<GroupCommand>(target)) {
        return commandKey != kChannelFetchKey;
    }
    return hasAppManifest || std::holds_alternative<RemoteOrigin>(origin);
}

void refuse(bridge::Responder& responder, std::string_view before, std::string_view name,
            std::string_view after) {
    std::string message;
    message.reserve(before.size() + name.size() + after.size());
    message.append(before).append(name).append(after);
    responder.respond(bridge::errorMessage(std::move(message)));
}

}  // namespace

CommandTarget splitCommandKey(std::string_view commandKey) {
    if (!commandKey.starts_with(kGroupPrefix)) {
        return ApplicationCommand{};
    }
    const std::string_view rest = commandKey.substr(kGroupPrefix.size());
    const std::size_t firstBar = rest.find('|');
    if (firstBar == std::string_view::npos) {
        return GroupCommand{.group = rest};
    }
    const std::string_view afterBar = rest.substr(firstBar + 1);
    return GroupCommand{.group = rest.substr(0, firstBar),
                        .command = afterBar.substr(0, afterBar.find('|'))};
}

void writeLineToStandardError(std::string_view line) {
    // One write for the text and its line end, so that lines from several threads
    // do not interleave.
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
}

Gate::Gate(GateDependencies dependencies) : deps_(std::move(dependencies)) {}

void Gate::reportWrongKey(std::string_view webViewLabel) const {
    const auto heldBack = wrongKeyLines_.admit(webViewLabel, deps_.clock());
    if (!heldBack) {
        return;
    }
    std::string line =
        "A page call was dropped because its invoke key did not match this launch's key.";
    if (*heldBack > 0) {
        // Appended piece by piece: GCC 12 at -O3 takes " " + std::to_string(...) for an
        // overlapping copy and fails the release build with -Wrestrict.
        line.append(" ").append(std::to_string(*heldBack));
        line.append(" more such calls of this web view were dropped since the previous line.");
    }
    deps_.diagnostics(line);
}

bool Gate::admitsKey(std::string_view invokeKey, std::string_view webViewLabel) const {
    if (keysEqual(deps_.invokeKey, invokeKey)) {
        return true;
    }
    reportWrongKey(webViewLabel);
    return false;
}

void Gate::receive(bridge::CallRecord call, const CallingWebView& caller,
                   bridge::Responder responder) const {
    const CallOrigin origin = classifyOrigin(call.pageUrl, deps_.frontendLocation, deps_.schemes);

    if (!keysEqual(deps_.invokeKey, call.invokeKey)) {
        // The responder goes out of scope unanswered: a page without the key
        // learns nothing, not even that a command exists.
        reportWrongKey(caller.label);
        return;
    }

    // The transports refuse such keys as they read them; a record made otherwise is
    // refused here, before the grant tables or a refusal below would take the key in.
    if (call.commandKey.size() > bridge::kMaxCommandKeyBytes) {
        responder.respond(bridge::errorMessage(bridge::commandKeyTooLong()));
        return;
    }

    GrantLookup grants = deps_.authority.resolve(call.commandKey, origin, caller);
    const CommandTarget target = splitCommandKey(call.commandKey);
    if (!grants.resolution &&
        needsApproval(target, call.commandKey, origin, grants.hasAppManifest)) {
        refuse(responder, "Command ", call.commandKey, " not allowed by ACL");
        return;
    }

    if (const auto* group = std::get_if<GroupCommand>(&target)) {
        // The pieces point into the key, which is about to be replaced.
        const std::string groupName(group->group);
        const std::string commandName(group->command);
        call.commandKey = commandName;
        switch (deps_.groups.dispatch(groupName, call, grants.resolution, responder)) {
            case GroupDispatch::Handled:
                return;
            case GroupDispatch::NoSuchGroup:
                refuse(responder, "plugin ", groupName, " not found");
                return;
            case GroupDispatch::NotHandled:
                refuse(responder, "Command ", commandName, " not found");
                return;
        }
        return;
    }

    // The handler may take the call apart, so the key for a refusal is kept aside.
    const std::string commandKey = call.commandKey;
    if (!deps_.application(call, grants.resolution, responder)) {
        refuse(responder, "Command ", commandKey, " not found");
    }
}

}  // namespace halvardine::policy
