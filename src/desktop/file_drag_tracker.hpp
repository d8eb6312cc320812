#pragma once

#include <string>
#include <vector>

#include "desktop/backend_events.hpp"

namespace halvardine::desktop {

// What the backend does after passing the tracker one of the toolkit's drag signals.
struct FileDragStep {
    // Facts to report, in order.
    std::vector<WindowFact> facts;
    // Ask the drag source for its text/uri-list; the answer goes to urisArrived.
    bool fetchUris = false;
    // Tell the source the drop is done: taken, as a copy, nothing to delete.
    bool finishDrop = false;
};

// Puts a file drag over the web view into the order the page is told about it: enter
// (with the paths), any number of overs, then a drop or a leave.
//
// The paths do not come with the toolkit's enter: the drag source sends them some
// time after the shell asks for them, and the pointer may move on, leave, or drop before
// they arrive. Until then nothing is reported; when they come, the enter is reported
// where the drag entered, followed by one over to where the pointer went meanwhile, or
// by the drop if it came first. A drag that leaves before its paths arrive was never
// announced, so its leave is not reported either.
class FileDragTracker {
  public:
    // The pointer moved over the web view; offersUris tells whether the drag carries a
    // text/uri-list. The first motion of a drag is its enter.
    FileDragStep moved(double x, double y, bool offersUris);
    // The drag was dropped at x, y.
    FileDragStep dropped(double x, double y, bool offersUris);
    // The drag left the web view without a drop.
    FileDragStep left();
    // The text/uri-list asked for by fetchUris arrived.
    FileDragStep urisArrived(std::vector<std::string> uris);

  private:
    struct Point {
        double x = 0;
        double y = 0;
        friend bool operator==(const Point&, const Point&) = default;
    };
    enum class State {
        Outside,
        // Entered; the paths are on their way.
        Entering,
        // The enter was reported.
        Inside,
        // Dropped; the paths are on their way, and the enter too is still to be reported
        // when they were not in yet at the drop.
        Dropping,
    };

    State state_ = State::Outside;
    bool enterReported_ = false;
    Point entry_;
    Point latest_;
    Point drop_;
};

}  // namespace halvardine::desktop
