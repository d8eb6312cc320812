#include "bridge/scripts/page_scripts.hpp"

#include "bridge/scripts/script_renderer.hpp"

namespace halvardine::bridge::scripts {

std::string renderPageCallBridge(std::string_view invokeKey, std::string_view osName) {
    // Placeholder until the page scripts land.
    return render("", {value("os_name", std::string(osName)), value("invoke_key", std::string(invokeKey))});
}

}  // namespace halvardine::bridge::scripts
