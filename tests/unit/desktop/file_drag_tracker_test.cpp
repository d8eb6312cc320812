/*
 * Feeds scripted toolkit signals to a FileDragTracker and checks everything it answers. Each case
 * is a list of signals that run passes in order to a new tracker, flattening every returned step
 * into short text lines. The test compares the whole list, so a missing, extra or misplaced line
 * fails just as a wrong one does.
 */
#include "desktop/file_drag_tracker.hpp"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace halvardine::desktop {
namespace {

// The toolkit's drag signals, as the backend passes them on.
struct Move {
    double x;
    double y;
    // With false there is nothing to fetch, so the tracker has no answer to wait for and reports
    // the enter at once.
    bool offersUris = true;
};
struct Drop {
    double x;
    double y;
    bool offersUris = true;
};
struct Leave {};
struct Uris {
    std::vector<std::string> uris;
};
using Signal = std::variant<Move, Drop, Leave, Uris>;

std::string at(double x, double y) {
    return " @" + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y));
}

// The space goes before each URI, so an empty list adds nothing and the line reads "enter @10,20".
std::string joined(const std::vector<std::string>& uris) {
    std::string text;
    for (const std::string& uri : uris) {
        text += " " + uri;
    }
    return text;
}

// What the tracker asks of the backend, one line per fact or action, in order.
std::vector<std::string> run(const std::vector<Signal>& signals) {
    // One tracker serves the whole list, so whatever a drag leaves behind is still there when the
    // next one starts.
    FileDragTracker tracker;
    std::vector<std::string> lines;
    for (const Signal& signal : signals) {
        // Uris is taken by the last branch, so a type added to Signal lands there and fails to
        // compile unless it has a uris member or gets a branch of its own.
        const FileDragStep step = std::visit(
            [&](const auto& s) {
                using S = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<S, Move>) {
                    return tracker.moved(s.x, s.y, s.offersUris);
                } else if constexpr (std::is_same_v<S, Drop>) {
                    return tracker.dropped(s.x, s.y, s.offersUris);
                } else if constexpr (std::is_same_v<S, Leave>) {
                    return tracker.left();
                } else {
                    return tracker.urisArrived(s.uris);
                }
            },
            signal);
        // A step does not say how its facts and requests are ordered among themselves; this loop
        // fixes it as facts, then fetch, then finish, and the expected lists rely on that.
        for (const WindowFact& fact : step.facts) {
            if (const auto* enter = std::get_if<FileDragEntered>(&fact)) {
                lines.push_back("enter" + joined(enter->uris) + at(enter->x, enter->y));
            } else if (const auto* over = std::get_if<FileDragMoved>(&fact)) {
                lines.push_back("over" + at(over->x, over->y));
            } else if (const auto* drop = std::get_if<FileDropped>(&fact)) {
                lines.push_back("drop" + joined(drop->uris) + at(drop->x, drop->y));
            } else if (std::holds_alternative<FileDragLeft>(fact)) {
                lines.push_back("leave");
            } else {
                // No case expects this line, so a fact of another kind fails the comparison
                // instead of going unnoticed.
                lines.push_back("unexpected fact");
            }
        }
        if (step.fetchUris) {
            lines.push_back("fetch");
        }
        if (step.finishDrop) {
            lines.push_back("finish");
        }
    }
    return lines;
}

const Uris kFile{{"file:///a"}};

TEST(FileDragTracker, EnterComesFirstWithItsPathsAndDropOrLeaveLast) {
    struct Case {
        const char* name;
        std::vector<Signal> signals;
        std::vector<std::string> expected;
    };
    // In the third case the first move asks for the URIs, and the second move and the drop give
    // nothing while the answer is awaited. The one answer then yields the enter at 10,20, where
    // the drag came in, the drop at 12,22 and the finish; the second answer finds no drag waiting
    // and adds nothing. When the enter is already out, as in the first case, the drop fetches
    // again and waits for that answer.
    const std::vector<Case> cases{
        {"paths in before the pointer moves on; a second drag starts afresh",
         {Move{10, 20}, kFile, Move{11, 21}, Drop{12, 22}, kFile, Move{1, 2}},
         {"fetch", "enter file:///a @10,20", "over @11,21", "fetch", "drop file:///a @12,22",
          "finish", "fetch"}},
        {"moves while the paths are on their way: one over to where the pointer went",
         {Move{10, 20}, Move{11, 21}, Move{15, 25}, kFile, Move{16, 26}},
         {"fetch", "enter file:///a @10,20", "over @15,25", "over @16,26"}},
        {"dropped before the paths came: enter, then drop, from the one answer",
         {Move{10, 20}, Move{11, 21}, Drop{12, 22}, kFile, kFile},
         {"fetch", "enter file:///a @10,20", "drop file:///a @12,22", "finish"}},
        {"left after the enter; a late answer is ignored",
         {Move{10, 20}, kFile, Leave{}, kFile, Leave{}},
         {"fetch", "enter file:///a @10,20", "leave"}},
        {"left before the paths came: never announced, so no leave either",
         {Move{10, 20}, Leave{}, kFile, Move{30, 40}, kFile},
         {"fetch", "fetch", "enter file:///a @30,40"}},
        {"back before the first answer: that answer serves the new enter",
         {Move{10, 20}, Leave{}, Move{30, 40}, kFile, kFile},
         {"fetch", "fetch", "enter file:///a @30,40"}},
        {"the leave the toolkit sends before a drop changes nothing",
         {Move{10, 20}, kFile, Drop{12, 22}, Leave{}, kFile, Leave{}},
         {"fetch", "enter file:///a @10,20", "fetch", "drop file:///a @12,22", "finish"}},
        {"a drag without URIs is reported at once, with no paths",
         {Move{10, 20, false}, Move{11, 21, false}, Drop{12, 22, false}, Leave{}},
         {"enter @10,20", "over @11,21", "drop @12,22", "finish"}},
        {"a drop with no motion before it enters where it drops",
         {Drop{5, 6}, kFile},
         {"fetch", "enter file:///a @5,6", "drop file:///a @5,6", "finish"}},
        {"the same without URIs", {Drop{5, 6, false}}, {"enter @5,6", "drop @5,6", "finish"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.signals), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace halvardine::desktop
