#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/call_record.hpp"
#include "bridge/header_map.hpp"
#include "bridge/message_protocol.hpp"
#include "bridge/scheme_protocol.hpp"
#include "bridge/scripts/page_scripts.hpp"
#include "desktop/page_load_tracker.hpp"
#include "desktop/window_notifications.hpp"

// Plain values the backend reports to the shell.
namespace halvardine::desktop {

using bridge::SchemeRequest;
using bridge::SchemeResponse;
using bridge::ScriptMessage;

// Answers one script message with a text. Callable on the main thread only; a copy
// may be let go of on any thread.
using MessageReply = std::function<void(std::string)>;

// A press or release of the mouse's back or forward button, as the page's
// side-button script takes it.
using bridge::scripts::SideButtonEvent;

}  // namespace halvardine::desktop
