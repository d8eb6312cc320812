#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace halvardine::desktop {

// A key the user pressed, as the shell's key script reports it from whichever frame had
// the focus, once the page there has seen the key: its name as the page saw it (the DOM's
// KeyboardEvent.key: "q", "F11", "ArrowLeft", "BrowserBack"), the modifiers held, and
// whether the page cancelled it.
struct PageKey {
    std::string key;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool meta = false;
    bool cancelled = false;
    friend bool operator==(const PageKey&, const PageKey&) = default;
};

// The longest report the key script makes, with room to spare: the longest key name the
// DOM defines has about twenty letters.
inline constexpr std::size_t kMaxPageKeyBytes = 256;

// What the key script posted: a JSON object with "key" (a string of at most 64 bytes)
// and the booleans "ctrl", "shift", "alt", "meta" and "cancelled". Anything else, or a
// text longer than kMaxPageKeyBytes, is nothing.
std::optional<PageKey> readPageKey(std::string_view posted);

enum class HistoryStep { Back, Forward };

// The history keys browsers share: Alt+Left and Alt+Right, and the keyboard's own Back and
// Forward keys, each without other modifiers. They move one entry through the page's
// history only when the page let the key go by, as the mouse's side buttons do when the
// page did not cancel their release; a cancelled key is the page's.
std::optional<HistoryStep> historyStepFor(const PageKey& key);

}  // namespace halvardine::desktop
