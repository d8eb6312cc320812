#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>

namespace halvardine::platform::gtk {

// The shell's scripts in a web view's pages, both ways: adding them, and reading what
// they post to the shell's message handlers.

enum class ScriptFrames { TopFrame, AllFrames };

// Adds a script that runs at document start, in the top frame only or in every frame: in
// the page's own world, or in the named one, which the page's scripts cannot reach.
void addUserScript(WebKitUserContentManager* manager, std::string_view source,
                   const char* world = nullptr, ScriptFrames frames = ScriptFrames::TopFrame);

// The text a script posted to a message handler: nothing unless it posted a string
// that is valid UTF-8. The text is read with its length, so a NUL inside stays in it.
std::optional<std::string> postedText(JSCValue* value);
std::optional<std::string> postedText(WebKitJavascriptResult* result);

}  // namespace halvardine::platform::gtk
