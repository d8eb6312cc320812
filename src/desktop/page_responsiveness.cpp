#include "desktop/page_responsiveness.hpp"

namespace halvardine::desktop {

unsigned PageResponsiveness::unresponsive() {
    // The engine may say so again without having said the page answered in between;
    // the stretch that runs already goes on.
    if (!unresponsive_) {
        unresponsive_ = true;
        ++stretch_;
    }
    return stretch_;
}

bool PageResponsiveness::responsive() {
    unresponsive_ = false;
    ++stretch_;
    const bool wasPrompting = prompting_;
    prompting_ = false;
    return wasPrompting;
}

bool PageResponsiveness::patienceRanOut(unsigned stretch) {
    if (!unresponsive_ || prompting_ || stretch != stretch_) {
        return false;
    }
    prompting_ = true;
    return true;
}

unsigned PageResponsiveness::waitChosen() {
    prompting_ = false;
    return ++stretch_;
}

void PageResponsiveness::reset() {
    unresponsive_ = false;
    prompting_ = false;
    ++stretch_;
}

}  // namespace halvardine::desktop
