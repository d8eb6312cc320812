#pragma once

#include <cstdio>

#include "desktop/named_events.hpp"

namespace halvardine::desktop {

// Listens to every named event of every window and writes each to the stream as one
// line of JSON, {"event": name, "payload": payload}, flushed at once. Developer builds
// use it to watch the window from outside; the shipped program has no listener.
void printNamedEvents(EventBus& events, std::FILE* stream);

}  // namespace halvardine::desktop
