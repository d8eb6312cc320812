#pragma once

#include <cstdio>
#include <string_view>

#include "desktop/context_menu.hpp"
#include "desktop/named_events.hpp"
#include "desktop/shell.hpp"

namespace halvardine::desktop {

// Listens to every named event of every window and writes each to the stream as one
// line of JSON, {"event": name, "payload": payload}, flushed at once. Developer builds
// use it to watch the window from outside; the shipped program has no listener.
void printNamedEvents(EventBus& events, std::FILE* stream);

// Writes each change between a window's offline page and the app to the stream, in the
// same form: {"event": "offline-page", "payload": {"window": label, "reason": name}}, with
// a null reason when the app replaced the offline page. Not a named event: no page could
// ever listen for it.
void printOfflinePages(Shell& shell, std::FILE* stream);

// Writes what became of one context menu of a window's page, in the same form:
// {"event": "context-menu", "payload": {"window": label, "kept": [...], "removed": [...]}},
// each entry {"action": name, "label": text}. Not a named event either: the page never
// hears of its context menu.
void printContextMenu(std::string_view windowLabel, const ContextMenuReport& report,
                      std::FILE* stream);

// Writes what the shell does about a window's page process, in the same form:
// {"event": "page-process", "payload": {"window": label, "what": ..., "reason": ...}}
// (see Shell::PageProcessObserver). Not a named event either.
void printPageProcess(Shell& shell, std::FILE* stream);

}  // namespace halvardine::desktop
