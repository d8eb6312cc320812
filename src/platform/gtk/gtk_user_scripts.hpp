#pragma once

#include <webkit2/webkit2.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace halvardine::platform::gtk {

// The shell's scripts in a web view's pages, both ways: adding them, and reading what
// they post to the shell's message handlers.

enum class ScriptFrames { TopFrame, AllFrames };

// The world of the shell's scripts that run in every frame, of whatever origin. It is not
// the world of the relay, which holds the invoke key and runs in the top frame only: a
// frame of another site gets this world and nothing of the relay's.
inline constexpr const char* kFrameWorld = "halvardine-frames";

// Adds a script that runs at document start, in the top frame only or in every frame: in
// the page's own world, or in the named one, which the page's scripts cannot reach.
void addUserScript(WebKitUserContentManager* manager, std::string_view source,
                   const char* world = nullptr, ScriptFrames frames = ScriptFrames::TopFrame);

// The length of a posted string in UTF-16 code units, read without converting or copying
// the string.
std::size_t postedLength(JSCValue* value);

// The text a script posted to a message handler, converted once into UTF-8 bytes of the
// engine's, and held there, so that a reader copies only the parts it keeps.
class PostedText {
  public:
    // Nothing unless the value is a string that is valid UTF-8. The text is read with
    // its length, so a NUL inside stays in it.
    static std::optional<PostedText> read(JSCValue* value);

    std::string_view text() const { return text_; }

  private:
    struct Unref {
        void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
    };
    explicit PostedText(GBytes* bytes) : bytes_(bytes) {}

    std::unique_ptr<GBytes, Unref> bytes_;
    std::string_view text_;
};

// The same text, copied: for the short texts of the shell's other scripts.
std::optional<std::string> postedText(JSCValue* value);
std::optional<std::string> postedText(WebKitJavascriptResult* result);

}  // namespace halvardine::platform::gtk
