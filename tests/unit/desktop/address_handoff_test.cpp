/*
 * Plays a window's signals into an AddressHandoff and compares the addresses it gives out with
 * those expected. Rows of steps run through one helper, which acts on presses, navigations asked
 * for and failed loads in the order listed; only a failed load can yield an address. That order
 * decides the result: the press has to come before the asking, and the failure has to name the
 * address asked for last. A second test checks the scheme rule alone.
 */
#include "desktop/address_handoff.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace halvardine::desktop {
namespace {

struct Press {};
struct Asked {
    const char* address;
    // Not enough alone: without a Press before it, a true here still opens nothing.
    bool userGesture;
};
struct Failed {
    const char* address;
};
using Step = std::variant<Press, Asked, Failed>;

// What a window's signals tell the hand-over, in order; the addresses handed to the desktop.
std::vector<std::string> handedOver(const std::vector<Step>& steps) {
    // Fresh for each list, so a press left unused in one row cannot count in the next.
    AddressHandoff handoff;
    std::vector<std::string> opened;
    for (const Step& step : steps) {
        if (std::holds_alternative<Press>(step)) {
            handoff.userActed();
        } else if (const auto* asked = std::get_if<Asked>(&step)) {
            handoff.navigationAsked(asked->address, asked->userGesture);
        } else if (const auto opens = handoff.mainFrameLoadFailed(std::get<Failed>(step).address)) {
            // An empty result adds nothing, so the list's length also tells how many failures were
            // handed over.
            opened.push_back(*opens);
        }
    }
    return opened;
}

TEST(AddressHandoff, MailAndPhoneAddressesTheUserFollowedInTheMainFrameGoToTheDesktop) {
    constexpr const char* kMail = "mailto:accountant@example.com?subject=Receipts";
    constexpr const char* kPhone = "tel:+49-30-1234567";
    struct Row {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    // One press pays for one address: once that is handed out, the next asking needs a press of
    // its own. A failure repeated after a new press, but with no new asking, gives nothing.
    for (const Row& row : std::vector<Row>{
             {"a click on a mail link", {Press{}, Asked{kMail, true}, Failed{kMail}}, {kMail}},
             {"a key on a phone link", {Press{}, Asked{kPhone, true}, Failed{kPhone}}, {kPhone}},
             {"the scheme in capitals",
              {Press{}, Asked{"MAILTO:a@example.com", true}, Failed{"MAILTO:a@example.com"}},
              {"MAILTO:a@example.com"}},
             {"the page's own script", {Press{}, Asked{kMail, false}, Failed{kMail}}, {}},
             {"a gesture without a press of the user's", {Asked{kMail, true}, Failed{kMail}}, {}},
             // A frame's navigation never fails as the main frame's.
             {"a frame's link", {Press{}, Asked{kMail, true}}, {}},
             {"a failed load of another address",
              {Press{}, Asked{kMail, true}, Failed{"mailto:other@example.com"}},
              {}},
             {"one click, two addresses",
              {Press{}, Asked{kMail, true}, Failed{kMail}, Asked{kPhone, true}, Failed{kPhone}},
              {kMail}},
             {"one click, the same address twice",
              {Press{}, Asked{kMail, true}, Failed{kMail}, Asked{kMail, true}, Failed{kMail}},
              {kMail}},
             {"two clicks",
              {Press{}, Asked{kMail, true}, Failed{kMail}, Press{}, Asked{kPhone, true},
               Failed{kPhone}},
              {kMail, kPhone}},
             {"a failure told twice",
              {Press{}, Asked{kMail, true}, Failed{kMail}, Press{}, Failed{kMail}},
              {kMail}},
             {"other schemes the web view cannot show",
              {Press{}, Asked{"sms:+4930", true}, Failed{"sms:+4930"}, Press{},
               Asked{"https://example.com/", true}, Failed{"https://example.com/"}},
              {}},
             // The page asked for a second address on its own after the user's.
             {"the last asked is the one that fails",
              {Press{}, Asked{kMail, true}, Asked{kPhone, false}, Failed{kMail}, Failed{kPhone}},
              {}},
         }) {
        EXPECT_EQ(handedOver(row.steps), row.expected) << row.what;
    }
}

TEST(AddressHandoff, OnlyMailAndPhoneAddressesOpenOnTheDesktop) {
    for (const char* address : {"mailto:a@example.com", "tel:110", "Tel:110", "mailto:"}) {
        EXPECT_TRUE(opensOnDesktop(address)) << address;
    }
    for (const char* address : {"https://example.com/mailto:a", "sms:110", "mailto", "telnet://h",
                                "javascript:mailto:a", ""}) {
        EXPECT_FALSE(opensOnDesktop(address)) << address;
    }
}

}  // namespace
}  // namespace halvardine::desktop
