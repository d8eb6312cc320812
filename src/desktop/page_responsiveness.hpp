#pragma once

#include <chrono>

namespace halvardine::desktop {

// When to ask the user about a page that stopped answering. The engine says when the
// page's process stops and starts answering again; once it has not answered for a
// stretch, the window offers to wait or to reload. "Wait" asks again only after another
// whole stretch, and the prompt goes away by itself when the page answers.
class PageResponsiveness {
  public:
    static constexpr std::chrono::seconds kPatience{5};

    // The page stopped answering: the returned stretch is due for a prompt after
    // kPatience unless it ends before.
    unsigned unresponsive();
    // The page answers again. True when a prompt was showing and is to be taken away.
    bool responsive();
    // A stretch's patience ran out. True when it is still the current one and the prompt
    // is to be shown now.
    bool patienceRanOut(unsigned stretch);
    // The user chose to wait: a new stretch begins, due for a prompt after kPatience.
    unsigned waitChosen();
    // The user chose to reload, or the page's process ended: nothing is waited for.
    void reset();

    bool prompting() const { return prompting_; }

  private:
    unsigned stretch_ = 0;
    bool unresponsive_ = false;
    bool prompting_ = false;
};

}  // namespace halvardine::desktop
