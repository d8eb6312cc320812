#include "desktop/call_budget.hpp"

#include <algorithm>

namespace halvardine::desktop {
namespace {

// Whether one more call of these bytes stays within the bound; written so that no sum
// can overflow, whatever the bytes.
bool fits(const BudgetBound& held, const BudgetBound& bound, std::size_t bytes) {
    return held.calls < bound.calls && bytes <= bound.bytes - held.bytes;
}

void takeBack(BudgetBound& held, std::size_t bytes) {
    held.calls -= std::min<std::size_t>(held.calls, 1);
    held.bytes -= std::min(bytes, held.bytes);
}

}  // namespace

bool CallBudget::reserve(std::string_view webViewLabel, std::size_t bytes) {
    auto found = perWebView_.find(webViewLabel);
    const BudgetBound held = found == perWebView_.end() ? BudgetBound{} : found->second;
    if (!fits(held, bounds_.perWebView, bytes) || !fits(total_, bounds_.inAll, bytes)) {
        return false;
    }
    if (found == perWebView_.end()) {
        found = perWebView_.emplace(std::string(webViewLabel), BudgetBound{}).first;
    }
    found->second.calls += 1;
    found->second.bytes += bytes;
    total_.calls += 1;
    total_.bytes += bytes;
    return true;
}

void CallBudget::release(std::string_view webViewLabel, std::size_t bytes) {
    const auto found = perWebView_.find(webViewLabel);
    if (found == perWebView_.end()) {
        return;
    }
    // What the web view holds is all the total can lose: a release of more than it
    // holds takes no other web view's share.
    const BudgetBound before = found->second;
    takeBack(found->second, bytes);
    total_.calls -= before.calls - found->second.calls;
    total_.bytes -= before.bytes - found->second.bytes;
    if (found->second.calls == 0 && found->second.bytes == 0) {
        perWebView_.erase(found);
    }
}

}  // namespace halvardine::desktop
