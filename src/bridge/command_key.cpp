/*
 * Builds the refusal for an overlong command key, naming only the limit.
 */
#include "bridge/command_key.hpp"

namespace halvardine::bridge {

std::string commandKeyTooLong() {
    return "command key is longer than the limit of " + std::to_string(kMaxCommandKeyBytes) +
           " bytes";
}

}  // namespace halvardine::bridge
