#pragma once

#include <string_view>

namespace halvardine::app {

// The exit status of every fatal start-up error.
inline constexpr int kFatalExitStatus = 101;

// Prints one line to standard error and ends the process with status 101.
[[noreturn]] void fatal(std::string_view message);

}  // namespace halvardine::app
