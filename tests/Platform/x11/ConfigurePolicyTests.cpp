/*
 * Checks two decisions about windows that clients and a window manager both try to place. The
 * first takes a client's state, its present frame, the fields it asks to change and its size
 * hints, and yields whether to grant the request, the resulting frame and whether that moved or
 * resized the window. The second compares two sequence numbers to tell whether a notify still
 * describes the window after the manager's latest write. Both are called as plain functions on
 * values, so no X server is needed.
 */
#include "Platform/x11/ConfigurePolicy.h"

#include <gtest/gtest.h>

namespace vorn::x11 {
namespace {

TEST(ConfigurePolicy, ATileStaysWhileFloatingAndUnplacedWindowsGetWhatTheyAsk) {
    // This size already lies on the grid below: 4 + 85 × 6 = 514 and 4 + 65 × 13 = 849. Asking for
    // the same frame again therefore changes nothing.
    const CGRect tile(6, 34, 514, 849);
    SizeHints grid;  // xterm's cells
    grid.min = CGSize{10, 17};
    grid.base = CGSize{4, 4};
    grid.increment = CGSize{6, 13};
    struct Case {
        const char* what;
        ClientPlacement client;
        ConfigureRequest request;
        bool grant;
        CGRect frame;
        bool moved, resized;
    };
    // Fields left empty in a request keep the tile's values. Sizes round down to whole cells: 200
    // × 100 holds 32 by 7 cells, giving 4 + 32 × 6 = 196 and 4 + 7 × 13 = 95.
    const Case cases[] = {
        {"tiled window resizes itself", {true, true, false, false}, {{}, {}, 200, 100}, false, tile, false, false},
        {"tiled window moves itself", {true, true, false, false}, {40, 50, {}, {}}, false, tile, false, false},
        {"full-screen window", {true, false, false, true}, {0, 0, 10, 10}, false, tile, false, false},
        {"floating window moves", {true, true, true, false}, {40, 50, {}, {}}, true, CGRect(40, 50, 514, 849), true, false},
        {"floating window resizes to its grid", {true, true, true, false}, {{}, {}, 200, 100}, true,
         CGRect(6, 34, 196, 95), false, true},
        {"not placed yet", {true, false, false, false}, {100, 100, 400, 300}, true, CGRect(100, 100, 400, 290), true, true},
        {"same frame again", {true, false, true, false}, {6, 34, 514, 849}, true, tile, false, false},
        // Before it is mapped the window is the client's alone: exactly what it asked, no note.
        {"not managed", {false, false, false, false}, {1, 2, 3, 4}, true, CGRect(1, 2, 3, 4), false, false},
    };
    for (const Case& c : cases) {
        auto d = decideConfigure(c.client, tile, c.request, grid);
        EXPECT_EQ(d.grant, c.grant) << c.what;
        EXPECT_EQ(d.frame, c.frame) << c.what;
        EXPECT_EQ(d.moved, c.moved) << c.what;
        EXPECT_EQ(d.resized, c.resized) << c.what;
    }
}

TEST(ConfigurePolicy, ANotifyMadeBeforeTheManagersLatestWriteIsNotNews) {
    struct Case {
        const char* what;
        uint32_t notify;
        uint32_t write;
        bool current;
    };
    // Equal numbers count as current. The expected answers follow the sign of the 32-bit
    // difference: 3 − 0xfffffff0 wraps to 19, so it is later, while 0xfffffffe − 2 reads as −4, so
    // it is earlier.
    const Case cases[] = {
        {"the write's own notify", 90, 90, true},
        {"a notify made after it", 95, 90, true},
        {"a restack's notify made before it", 82, 90, false},
        {"the one just before", 89, 90, false},
        // The numbers wrap: across the wrap a small number is the later one.
        {"after the write, past the wrap", 3, 0xfffffff0u, true},
        {"before the write, from before the wrap", 0xfffffffeu, 2, false},
    };
    for (const Case& c : cases) EXPECT_EQ(notifyIsCurrent(c.notify, c.write), c.current) << c.what;
}

}  // namespace
}  // namespace vorn::x11
