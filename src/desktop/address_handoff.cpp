/*
 * Matches a failed main-frame load with the last mail or phone navigation asked for. Numbering the
 * user's actions lets one action release one address at most.
 */
#include "desktop/address_handoff.hpp"

#include <algorithm>
#include <array>

#include "url/url.hpp"

namespace halvardine::desktop {
namespace {

constexpr std::array<std::string_view, 2> kDesktopSchemes = {"mailto", "tel"};

}  // namespace

bool opensOnDesktop(std::string_view address) {
    const auto parsed = url::Url::parse(address);
    return parsed && std::find(kDesktopSchemes.begin(), kDesktopSchemes.end(), parsed->scheme()) !=
                         kDesktopSchemes.end();
}

void AddressHandoff::userActed() {
    ++actions_;
}

void AddressHandoff::navigationAsked(std::string_view address, bool userGesture) {
    if (opensOnDesktop(address)) {
        // A gesture reported before the first userActed() also records 0, and so opens nothing.
        asked_ = Asked{.address = std::string(address), .action = userGesture ? actions_ : 0};
    }
}

std::optional<std::string> AddressHandoff::mainFrameLoadFailed(std::string_view address) {
    if (!asked_ || asked_->address != address) {
        return std::nullopt;
    }
    const Asked asked = std::move(*asked_);
    // Forgotten even if refused below, so a repeated failure finds nothing.
    asked_.reset();
    // Once action 3 is answered, another address asked for under 3 stops here; one under 4 passes.
    if (asked.action == 0 || asked.action <= answered_) {
        return std::nullopt;
    }
    answered_ = asked.action;
    return asked.address;
}

}  // namespace halvardine::desktop
