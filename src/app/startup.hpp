#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "app/shell_context.hpp"

namespace halvardine::app {

// The exit status of every fatal start-up error.
inline constexpr int kFatalExitStatus = 101;

// Prints one line to standard error and ends the process with status 101.
[[noreturn]] void fatal(std::string_view message);

// Process start conditions: standard streams that are closed at launch are
// reopened on /dev/null and SIGPIPE is ignored. Where a thread's name is its own,
// the calling thread is named "main"; on Linux the main thread's name is the
// process's name, which stays the program's.
void prepareProcess();

// Runs build on a new thread with an 8 MiB stack, named "generated shell context
// creation" as far as the platform allows (Linux keeps 15 bytes: "generated
// shell"), waits for it and returns its result. Every failure is fatal.
std::unique_ptr<ShellContext> buildOnSettingsThread(
    std::function<std::unique_ptr<ShellContext>()> build);

}  // namespace halvardine::app
