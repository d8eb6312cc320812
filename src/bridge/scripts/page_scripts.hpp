#pragma once

#include <string>
#include <string_view>

namespace halvardine::bridge::scripts {

// The page-call bridge script, rendered once per launch with the invoke key and
// the platform's operating-system name, and shared by every page of the run.
std::string renderPageCallBridge(std::string_view invokeKey, std::string_view osName);

}  // namespace halvardine::bridge::scripts
