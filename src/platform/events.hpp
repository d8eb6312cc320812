#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/call_record.hpp"
#include "bridge/header_map.hpp"
#include "desktop/window_notifications.hpp"

// Plain values the backend reports to the shell.
namespace halvardine::platform {

// The window facts the backend reports; the shell turns them into notifications.
using desktop::WindowFact;

struct SchemeRequest {
    std::string method;
    std::string path;  // as sent, not percent-decoded, with its leading "/"
    bridge::HeaderMap headers;
    bridge::Bytes body;
};

struct SchemeResponse {
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    bridge::Bytes body;
};

enum class PageLoadEvent { Started, Finished };

enum class SideButtonPhase { Press, Release };
struct SideButtonEvent {
    SideButtonPhase phase = SideButtonPhase::Press;
    int button = 3;  // 3 back, 4 forward
    double x = 0;    // pointer in the web view, points, origin top left
    double y = 0;
    unsigned buttons = 0;  // currently pressed buttons as a mask
    int clickCount = 1;
    bool control = false;
    bool command = false;
    bool shift = false;
    bool option = false;
};

}  // namespace halvardine::platform
