// The pure halves of the window moves: which workspace a cycle step lands on, and why an agent's
// session cannot be moved into the app.
#include <gtest/gtest.h>

#include "VornCore/desk/MoveBlocker.h"
#include "VornCore/desk/WorkspaceCycle.h"

namespace vorn {
namespace {

// Workspaces are zero-based in the code and one-based in the case names, so "1/4/7" is {0, 3, 6}.
// A step goes to the next occupied workspace in its direction and wraps at the ends: from 3 it
// lands on 6, from 6 on 0. With no other workspace occupied it goes to the plain neighbour in a
// ring of nine, so 0 - 1 gives 8.
TEST(WindowMovesCore, CycleStepsThroughOccupiedWorkspacesAndWraps) {
    struct Case {
        const char* name;
        std::set<int> occupied;
        int current;
        int step;
        int want;
    };
    const Case cases[] = {
        {"1/4/7 from 4, next", {0, 3, 6}, 3, 1, 6},
        {"1/4/7 from 7, next wraps to 1", {0, 3, 6}, 6, 1, 0},
        {"1/4/7 from 1, previous wraps to 7", {0, 3, 6}, 0, -1, 6},
        {"an empty current workspace counts", {0, 6}, 3, 1, 6},
        {"alone on 1, previous goes to 9", {0}, 0, -1, 8},
        {"alone on 9, next goes to 1", {8}, 8, 1, 0},
        {"nothing occupied, next", {}, 4, 1, 5},
    };
    for (const auto& c : cases) EXPECT_EQ(WorkspaceCycle::target(c.occupied, c.current, c.step), c.want) << c.name;
}

// The host is judged before the status and the background count: the first case is busy with 3
// tasks, yet answers "already in Vorn". An idle terminal session is still held back by background
// work, and nullopt means nothing blocks the move.
TEST(WindowMovesCore, MoveBlockerPerHostAndStatus) {
    struct Case {
        const char* name;
        AgentHost host;
        std::string status;
        size_t background;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"held by the app", AgentHost::holder("s-1"), "busy", 3, "already in Vorn"},
        {"elsewhere", AgentHost::other("tmux"), "idle", 0, "tmux can't be driven from Vorn"},
        {"terminal, busy", AgentHost::terminal("/dev/ttys001"), "busy", 0, "working"},
        {"iterm, waiting", AgentHost::iterm("/dev/ttys002"), "waiting", 0, "blocked on you"},
        {"terminal, background work", AgentHost::terminal("/dev/ttys003"), "idle", 2, "2 background task(s) running"},
        {"terminal, free", AgentHost::terminal("/dev/ttys004"), "idle", 0, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MoveBlocker::reason(c.host, c.status, c.background), c.want) << c.name;
}

}  // namespace
}  // namespace vorn
