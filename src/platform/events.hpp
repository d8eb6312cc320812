#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "bridge/call_record.hpp"
#include "bridge/header_map.hpp"

// Plain values the backend reports to the shell.
namespace halvardine::platform {

// The window's frame changed size: content size in logical points, and the
// outer position in logical points from the top-left of the screen.
struct FrameChanged {
    double contentWidth = 0;
    double contentHeight = 0;
    double outerX = 0;
    double outerY = 0;
    double scaleFactor = 1;
};
// The window moved without changing size.
struct FrameMoved {
    double outerX = 0;
    double outerY = 0;
    double scaleFactor = 1;
};
struct ScaleFactorChanged {
    double scaleFactor = 1;
    double contentWidth = 0;
    double contentHeight = 0;
};
struct KeyStatusChanged {
    bool focused = false;
};
enum class Theme { Light, Dark };
struct AppearanceChanged {
    Theme theme = Theme::Light;
};
enum class DragKind { Enter, Over, Drop, Leave };
struct FileDragged {
    DragKind kind = DragKind::Enter;
    std::vector<std::string> uris;  // the dragged URI list, enter and drop only
    double x = 0;                   // pointer in the web view, points, origin top left
    double y = 0;
};
using WindowFact = std::variant<FrameChanged, FrameMoved, ScaleFactorChanged, KeyStatusChanged,
                                AppearanceChanged, FileDragged>;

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
