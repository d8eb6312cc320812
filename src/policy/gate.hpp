#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "bridge/call_record.hpp"
#include "bridge/responder.hpp"
#include "policy/call_origin.hpp"
#include "policy/calling_web_view.hpp"
#include "policy/command_authority.hpp"
#include "policy/command_group.hpp"
#include "policy/diagnostic_throttle.hpp"
#include "url/url.hpp"

namespace halvardine::policy {

// The command that fetches a large channel message a page was told to collect.
// It is the one built-in command that needs no grant.
inline constexpr std::string_view kChannelFetchKey = "plugin:__SHELL_CHANNEL__|fetch";

// A key "plugin:" + group + "|" + command + ["|" + ignored]. Both pieces can be
// empty, and they point into the key they were split from.
struct GroupCommand {
    std::string_view group;
    std::string_view command;
    friend bool operator==(const GroupCommand&, const GroupCommand&) = default;
};
// Any key without the "plugin:" prefix (compared case-sensitively).
struct ApplicationCommand {
    friend bool operator==(const ApplicationCommand&, const ApplicationCommand&) = default;
};
using CommandTarget = std::variant<GroupCommand, ApplicationCommand>;

CommandTarget splitCommandKey(std::string_view commandKey);

// Receives one line of text, without its line end.
using DiagnosticSink = std::function<void(std::string_view line)>;

void writeLineToStandardError(std::string_view line);

struct GateDependencies {
    std::string invokeKey;
    // The frontend address of the settings, when one is configured.
    std::optional<url::Url> frontendLocation;
    const CommandAuthority& authority;
    const CustomSchemeTable& schemes;
    const CommandGroupRegistry& groups;
    ApplicationHandler application = handleNoApplicationCommand;
    DiagnosticSink diagnostics = writeLineToStandardError;
    // The time that bounds the wrong-key lines (DiagnosticThrottle).
    std::function<std::chrono::steady_clock::time_point()> clock = std::chrono::steady_clock::now;
};

// The one way from a page call to a command. It answers a call with a refusal, or
// hands it to the group or application handler that serves it, or drops it
// unanswered when the invoke key is wrong. Its decisions keep no state between calls;
// the only thing it remembers is when it last wrote a wrong-key line for each web view.
// It can be used from several threads at once.
class Gate {
  public:
    explicit Gate(GateDependencies dependencies);

    void receive(bridge::CallRecord call, const CallingWebView& caller,
                 bridge::Responder responder) const;

    // The key check of receive() on its own, for a transport to make before it spends
    // anything on a call (reading, copying, parsing or queueing its body). A wrong key
    // is reported as receive() reports it, and the call is then to be dropped
    // unanswered; receive() checks the key again.
    bool admitsKey(std::string_view invokeKey, std::string_view webViewLabel) const;

  private:
    void reportWrongKey(std::string_view webViewLabel) const;

    GateDependencies deps_;
    mutable DiagnosticThrottle wrongKeyLines_;
};

}  // namespace halvardine::policy
