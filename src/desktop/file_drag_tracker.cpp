/*
 * Runs a state machine that turns motions, drops, leaves and late path lists into facts to report.
 * Each call returns a step for the caller to carry out. A fetchUris must be answered through
 * urisArrived, even with an empty list, because a drop that waits for paths leaves the Dropping
 * state only there. Points are remembered because positions come at once and paths later.
 */
#include "desktop/file_drag_tracker.hpp"

#include <utility>

namespace halvardine::desktop {

FileDragStep FileDragTracker::moved(double x, double y, bool offersUris) {
    switch (state_) {
        case State::Outside:
            entry_ = latest_ = {x, y};
            if (offersUris) {
                state_ = State::Entering;
                enterReported_ = false;
                return {.fetchUris = true};
            }
            // Without a URI list there is nothing to wait for, so the enter is reported at once,
            // with no paths.
            state_ = State::Inside;
            enterReported_ = true;
            return {.facts = {FileDragEntered{.x = x, .y = y}}};
        case State::Entering:
            latest_ = {x, y};
            return {};
        case State::Inside:
            latest_ = {x, y};
            return {.facts = {FileDragMoved{.x = x, .y = y}}};
        case State::Dropping:
            return {};
    }
    return {};
}

FileDragStep FileDragTracker::dropped(double x, double y, bool offersUris) {
    drop_ = {x, y};
    switch (state_) {
        case State::Outside:
            // A drop with no motion before it: it enters where it drops.
            entry_ = latest_ = drop_;
            if (offersUris) {
                state_ = State::Dropping;
                enterReported_ = false;
                return {.fetchUris = true};
            }
            return {.facts = {FileDragEntered{.x = x, .y = y}, FileDropped{.x = x, .y = y}},
                    .finishDrop = true};
        case State::Entering:
            // The paths asked for on entering serve the drop too.
            state_ = State::Dropping;
            return {};
        case State::Inside:
            // The paths that came with the enter were passed on and not stored, so the drop has to
            // ask for them again.
            if (offersUris) {
                state_ = State::Dropping;
                return {.fetchUris = true};
            }
            state_ = State::Outside;
            return {.facts = {FileDropped{.x = x, .y = y}}, .finishDrop = true};
        case State::Dropping:
            return {};
    }
    return {};
}

FileDragStep FileDragTracker::left() {
    switch (state_) {
        case State::Inside:
            state_ = State::Outside;
            return {.facts = {FileDragLeft{}}};
        case State::Entering:
            state_ = State::Outside;
            return {};
        case State::Outside:
        // A leave after the drop changes nothing, so the drop is still reported when its paths
        // arrive.
        case State::Dropping:
            return {};
    }
    return {};
}

FileDragStep FileDragTracker::urisArrived(std::vector<std::string> uris) {
    switch (state_) {
        case State::Entering: {
            state_ = State::Inside;
            enterReported_ = true;
            FileDragStep step{
                .facts = {FileDragEntered{.uris = std::move(uris), .x = entry_.x, .y = entry_.y}}};
            // Motions made during the wait shrink to one: entering at 10,10 and moving through
            // 20,20 to 30,40 gives an enter at 10,10 and a move to 30,40.
            if (latest_ != entry_) {
                step.facts.emplace_back(FileDragMoved{.x = latest_.x, .y = latest_.y});
            }
            return step;
        }
        case State::Dropping: {
            state_ = State::Outside;
            // The drop takes a copy of the list, because the enter below may still need it and
            // moves it away.
            FileDropped drop{.uris = uris, .x = drop_.x, .y = drop_.y};
            // True when the drop came from Inside, where the page already has its enter; otherwise
            // the enter must go out first, in the same step.
            if (enterReported_) {
                return {.facts = {std::move(drop)}, .finishDrop = true};
            }
            return {
                .facts = {FileDragEntered{.uris = std::move(uris), .x = entry_.x, .y = entry_.y},
                          std::move(drop)},
                .finishDrop = true};
        }
        case State::Outside:
        case State::Inside:
            // An answer the drag no longer waits for: the pointer left while the paths
            // were on their way, or they were asked for twice.
            return {};
    }
    return {};
}

}  // namespace halvardine::desktop
