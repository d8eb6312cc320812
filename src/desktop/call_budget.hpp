#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <string_view>

#include "bridge/message_protocol.hpp"

namespace halvardine::desktop {

// How much may wait at once: a number of calls, and their bytes.
struct BudgetBound {
    std::size_t calls = 0;
    std::size_t bytes = 0;
};

// The bounds of one kind of waiting call, for one web view and for all of them.
struct CallBudgetBounds {
    BudgetBound perWebView;
    BudgetBound inAll;
};

// Large scheme request bodies waiting for the worker pool, or being parsed on it. A page
// can send them faster than the workers parse them, and each one waiting holds its text
// (and, once parsed, several times as much): 64 MiB is four bodies at the transport's
// limit, which no page of the app needs at once, and twice that bounds every window
// together. Their bytes bound their number, since each is larger than the inline size.
inline constexpr CallBudgetBounds kQueuedBodyBounds{
    .perWebView = {.calls = std::numeric_limits<std::size_t>::max(),
                   .bytes = std::size_t{64} << 20},
    .inAll = {.calls = std::numeric_limits<std::size_t>::max(), .bytes = std::size_t{128} << 20},
};

// Fallback messages from their arrival until they are answered, or come to nothing: the
// relay keeps each document within its own budget (bridge::kDocumentMessageBudget) and
// refuses the page's message itself, where the call learns why at once; a web view holds
// twice that, room for its document and the one before it, whose messages may still be
// on their way, and all web views together twice as much again. The relay counts code
// units and this budget bytes of UTF-8, up to three per unit, hence three times the bytes.
inline constexpr CallBudgetBounds kWaitingMessageBounds{
    .perWebView = {.calls = 2 * bridge::kDocumentMessageBudget.messages,
                   .bytes = 2 * bridge::kMostUtf8BytesPerCodeUnit *
                            bridge::kDocumentMessageBudget.length},
    .inAll = {.calls = 4 * bridge::kDocumentMessageBudget.messages,
              .bytes =
                  4 * bridge::kMostUtf8BytesPerCodeUnit * bridge::kDocumentMessageBudget.length},
};

// Counts the calls of one kind that wait, and their bytes, per web view and in all, so
// that a call over either bound is refused at once instead of kept. Used on the main
// thread only.
class CallBudget {
  public:
    explicit CallBudget(CallBudgetBounds bounds) : bounds_(bounds) {}

    // Counts one call of these bytes in when every bound allows it; false, counting
    // nothing, if not.
    bool reserve(std::string_view webViewLabel, std::size_t bytes);
    // Gives back what reserve counted for one call.
    void release(std::string_view webViewLabel, std::size_t bytes);

    BudgetBound total() const { return total_; }

  private:
    CallBudgetBounds bounds_;
    std::map<std::string, BudgetBound, std::less<>> perWebView_;
    BudgetBound total_;
};

}  // namespace halvardine::desktop
