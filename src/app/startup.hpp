#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "app/fatal.hpp"

namespace halvardine::app {

// Process start conditions: standard streams that are closed at launch are
// reopened on /dev/null and SIGPIPE is ignored. Where a thread's name is its own,
// the calling thread is named "main"; on Linux the main thread's name is the
// process's name, which stays the program's.
void prepareProcess();

// Runs work on a new thread with an 8 MiB stack, named "generated shell context
// creation" as far as the platform allows (Linux keeps 15 bytes: "generated
// shell"), and waits for it. Every failure is fatal: a thread that cannot be made,
// and work that throws or reports failure by returning false.
void runOnSettingsThread(const std::function<bool()>& work);

// Builds a value on that thread and returns it; a build that gives nothing is fatal.
template <typename Build>
auto buildOnSettingsThread(Build build) -> decltype(build()) {
    decltype(build()) result;
    runOnSettingsThread([&] {
        result = build();
        return result != nullptr;
    });
    return result;
}

}  // namespace halvardine::app
