/*
 * Reports a message, then leaves through std::exit, which skips destructors of the callers'
 * locals.
 */
#include "app/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace halvardine::app {

void fatal(std::string_view message) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::exit(kFatalExitStatus);
}

}  // namespace halvardine::app
