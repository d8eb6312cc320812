#pragma once

#include <cstddef>
#include <string>

namespace halvardine::bridge {

// The longest command key either transport reads, in bytes. The command groups' keys are
// at most 43 bytes ("plugin:window|set_visible_on_all_workspaces") and the application's
// own commands are names of the same kind: 1 KiB is over twenty times the longest, and
// an error that names a key of that length is still a short one. A longer key is refused
// where it is first read, before it is copied or repeated in any error.
inline constexpr std::size_t kMaxCommandKeyBytes = 1024;

// The error that refuses a longer key; it does not repeat the key.
std::string commandKeyTooLong();

}  // namespace halvardine::bridge
