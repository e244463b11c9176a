// Accessibility over X: writes fitted to the clients' own size hints, their own requests refused or
// granted, notes from X events, minimising, closing, and the hung client that stops answering pings.
#include <signal.h>

#include <future>

#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

using X11Accessibility = X11DeskTest;

CGSize sizeOf(const AXUIElementRef& e) {
    CFValue v;
    CGSize s{-1, -1};
    if (AXUIElementCopyAttributeValue(e, "AXSize", &v) == kAXErrorSuccess) AXValueGetValue(v, AXValueType::CGSize, &s);
    return s;
}

CGPoint positionOf(const AXUIElementRef& e) {
    CFValue v;
    CGPoint p{-1, -1};
    if (AXUIElementCopyAttributeValue(e, "AXPosition", &v) == kAXErrorSuccess) AXValueGetValue(v, AXValueType::CGPoint, &p);
    return p;
}

TEST_F(X11Accessibility, ASizeWriteIsFittedToTheClientsHintsAndReadsBackAsTaken) {
    ASSERT_TRUE(startDesk());
    XProcess* term = run({"xterm", "-fn", "fixed", "-geometry", "40x10+0+0"});
    ASSERT_TRUE(within(15, [&] { return desk_->clients().size() == 1; })) << "xterm did not map";
    uint32_t xterm = desk_->clients().front().window;
    (void)term;
    uint32_t fixed = openClient({"--title", "fixed", "--min", "320x240", "--max", "320x240", "--size", "320x240"});
    uint32_t grid = openClient({"--title", "grid", "--base", "4x4", "--inc", "6x13", "--min", "10x17"});
    uint32_t free = openClient({"--title", "free"});
    ASSERT_TRUE(fixed && grid && free);

    struct Case {
        const char* what;
        uint32_t window;
        CGSize wanted;
        CGSize taken;
        bool settable;
    };
    // xterm's fixed font has 6×13 cells, so its size lands on the same grid as our client's.
    const Case cases[] = {
        {"xterm", xterm, {517, 856}, {0, 0}, true},
        {"grid", grid, {517, 856}, {514, 849}, true},
        {"free", free, {517, 856}, {517, 856}, true},
        {"fixed", fixed, {517, 856}, {320, 240}, false},
    };
    for (const Case& c : cases) {
        auto e = windowElement(c.window);
        bool settable = false;
        ASSERT_EQ(AXUIElementIsAttributeSettable(e, "AXSize", &settable), kAXErrorSuccess);
        EXPECT_EQ(settable, c.settable) << c.what;
        ASSERT_EQ(AXUIElementSetAttributeValue(e, "AXSize", AXValueCreate(c.wanted)), kAXErrorSuccess) << c.what;
        CGSize read = sizeOf(e);
        if (c.taken.width > 0) {
            EXPECT_EQ(read, c.taken) << c.what;
        }
        EXPECT_TRUE(within(10, [&] { return geometry(c.window).size == read; })) << c.what << ": the server disagrees";
    }
    // xterm snaps to its cells: whatever its border, width and height move in whole cells.
    CGSize xtermSize = sizeOf(windowElement(xterm));
    CGSize smaller = xtermSize;
    ASSERT_EQ(AXUIElementSetAttributeValue(windowElement(xterm), "AXSize", AXValueCreate(CGSize{511, 851})), kAXErrorSuccess);
    smaller = sizeOf(windowElement(xterm));
    EXPECT_EQ(int(xtermSize.width - smaller.width) % 6, 0);
    EXPECT_EQ(int(xtermSize.height - smaller.height) % 13, 0);
    EXPECT_LT(smaller.width, xtermSize.width);
}

TEST_F(X11Accessibility, AClientsOwnResizeIsRefusedOncePlacedAndGrantedToAFloatingWindow) {
    ASSERT_TRUE(startDesk());
    uint32_t tile = openClient({"--title", "tile"});
    ASSERT_NE(tile, 0u);
    auto e = windowElement(tile);
    ASSERT_EQ(AXUIElementSetAttributeValue(e, "AXPosition", AXValueCreate(CGPoint{6, 34})), kAXErrorSuccess);
    ASSERT_EQ(AXUIElementSetAttributeValue(e, "AXSize", AXValueCreate(CGSize{514, 849})), kAXErrorSuccess);
    ASSERT_TRUE(within(10, [&] { return geometry(tile) == CGRect(6, 34, 514, 849); }));

    Heard heard;
    uint32_t dialog = openClient({"--title", "dialog", "--type", "DIALOG", "--size", "200x100"});
    ASSERT_NE(dialog, 0u);
    auto observer = observe(client(dialog)->pid, heard, {"AXWindowMoved", "AXWindowResized"});
    ASSERT_TRUE(observer);

    // Both ask, from outside, to become 200×100 at (300, 300), as `xdotool windowsize` would.
    for (uint32_t w : {tile, dialog}) {
        uint32_t values[4] = {300, 300, 200, 100};
        xcb_configure_window(own_, w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    }
    xcb_flush(own_);
    EXPECT_TRUE(within(10, [&] { return geometry(dialog) == CGRect(300, 300, 200, 100); }));
    EXPECT_TRUE(within(10, [&] { return heard.count(dialog, "AXWindowMoved") == 1; }))
        << "the application moved it itself; heard " << heard.count(dialog, "AXWindowMoved") << " moves, dialog at "
        << geometry(dialog).origin.x << "," << geometry(dialog).origin.y;
    EXPECT_EQ(geometry(tile), CGRect(6, 34, 514, 849));
    EXPECT_EQ(sizeOf(e), (CGSize{514, 849}));
}

// A notify the server made before the desk's latest write reaches the desk after it: the desk's
// loop is held while the server moves the window a first time, and the server is held (grabbed by the
// test) while the desk writes a second move, so the first move's notify is the only one the desk can
// read before the size is written. Unmapping another client marks when the desk has read it.
TEST_F(X11Accessibility, ANotifyOlderThanTheDesksLastWriteNeitherUndoesItNorCountsAsAMove) {
    ASSERT_TRUE(startDesk());
    uint32_t w = openClient({"--title", "written"});
    uint32_t firstMark = openClient({"--title", "first mark"});
    uint32_t lastMark = openClient({"--title", "last mark"});
    ASSERT_TRUE(w && firstMark && lastMark);
    Heard heard;
    auto observer = observe(client(w)->pid, heard, {"AXWindowMoved", "AXWindowResized"});
    ASSERT_TRUE(observer);
    auto e = windowElement(w);
    auto sync = [&] { std::free(xcb_get_input_focus_reply(own_, xcb_get_input_focus(own_), nullptr)); };

    struct Held {
        std::promise<void> loop;
        xcb_connection_t* server = nullptr;
        void releaseLoop() {
            try {
                loop.set_value();
            } catch (const std::future_error&) {
            }
        }
        void releaseServer() {
            if (!server) return;
            xcb_ungrab_server(server);
            xcb_flush(server);
            server = nullptr;
        }
        ~Held() {
            releaseServer();
            releaseLoop();
        }
    } held;
    loop_.post([until = held.loop.get_future().share()] { until.wait(); });
    ASSERT_EQ(AXUIElementSetAttributeValue(e, "AXPosition", AXValueCreate(CGPoint{100, 120})), kAXErrorSuccess);
    ASSERT_TRUE(within(10, [&] { return geometry(w).origin == CGPoint{100, 120}; }));
    xcb_grab_server(own_);
    sync();
    held.server = own_;
    ASSERT_EQ(AXUIElementSetAttributeValue(e, "AXPosition", AXValueCreate(CGPoint{200, 240})), kAXErrorSuccess);
    xcb_unmap_window(own_, firstMark);
    xcb_flush(own_);
    held.releaseLoop();
    ASSERT_TRUE(within(10, [&] { return !managed(firstMark); })) << "the desk did not read what the server sent";

    // The size goes on at the second place, where the desk still has the window.
    EXPECT_EQ(positionOf(e), (CGPoint{200, 240}));
    ASSERT_EQ(AXUIElementSetAttributeValue(e, "AXSize", AXValueCreate(CGSize{320, 180})), kAXErrorSuccess);
    held.releaseServer();
    EXPECT_TRUE(within(10, [&] { return geometry(w) == CGRect(200, 240, 320, 180); }))
        << "the server has it at " << geometry(w).origin.x << "," << geometry(w).origin.y;

    // Once the desk has read every notify, it heard two moves and one resize: the ones it made.
    xcb_unmap_window(own_, lastMark);
    xcb_flush(own_);
    ASSERT_TRUE(within(10, [&] { return !managed(lastMark); }));
    ASSERT_TRUE(loop_.postAndWait([] {}, 10, 10));
    EXPECT_EQ(heard.count(w, "AXWindowMoved"), 2u);
    EXPECT_EQ(heard.count(w, "AXWindowResized"), 1u);
    EXPECT_EQ(client(w)->frame, CGRect(200, 240, 320, 180));
}

TEST_F(X11Accessibility, NotesFollowTitlesMinimisingAndClosing) {
    ASSERT_TRUE(startDesk());
    XProcess* process = nullptr;
    uint32_t w = openClient({"--title", "notes"}, &process);
    uint32_t stubborn = openClient({"--title", "stubborn", "--ignore-delete"});
    ASSERT_TRUE(w && stubborn);
    pid_t pid = client(w)->pid;
    Heard heard;
    auto observer = observe(pid, heard, {"AXTitleChanged", "AXWindowMiniaturized", "AXWindowDeminiaturized", "AXUIElementDestroyed"});
    ASSERT_TRUE(observer);

    // The client sets both of its names: one note for one new title.
    process->signal(SIGUSR1);
    ASSERT_TRUE(within(10, [&] { return heard.count(w, "AXTitleChanged") == 1; }));
    CFValue title;
    ASSERT_EQ(AXUIElementCopyAttributeValue(windowElement(w), "AXTitle", &title), kAXErrorSuccess);
    EXPECT_EQ(*title.string(), "notes (retitled)");

    ASSERT_EQ(AXUIElementSetAttributeValue(windowElement(w), "AXMinimized", CFValue(true)), kAXErrorSuccess);
    EXPECT_TRUE(within(10, [&] { return !viewable(w) && heard.count(w, "AXWindowMiniaturized") == 1; }));
    ASSERT_EQ(AXUIElementSetAttributeValue(windowElement(w), "AXMinimized", CFValue(false)), kAXErrorSuccess);
    EXPECT_TRUE(within(10, [&] { return viewable(w) && heard.count(w, "AXWindowDeminiaturized") == 1; }));
    EXPECT_TRUE(managed(w)) << "its own unmap while iconified must not count as withdrawing";

    // The close button asks politely; a client that ignores it keeps its window.
    auto close = [&](uint32_t window) {
        CFValue button;
        ASSERT_EQ(AXUIElementCopyAttributeValue(windowElement(window), "AXCloseButton", &button), kAXErrorSuccess);
        ASSERT_EQ(AXUIElementPerformAction(*button.element(), "AXPress"), kAXErrorSuccess);
    };
    close(stubborn);
    close(w);
    EXPECT_TRUE(within(10, [&] { return heard.count(w, "AXUIElementDestroyed") == 1; }));
    EXPECT_TRUE(within(10, [&] { return !desk_->application(pid); })) << "its last window gone, the application ended";
    EXPECT_TRUE(managed(stubborn));
}

TEST_F(X11Accessibility, AClientThatStopsAnsweringPingsIsHungAndOneThatAnswersIsNot) {
    X11Desk::Options options;
    options.pingInterval = 0.2;
    ASSERT_TRUE(startDesk(options));
    uint32_t hung = openClient({"--title", "hung", "--hung"});
    uint32_t alive = openClient({"--title", "alive", "--ping"});
    ASSERT_TRUE(hung && alive);
    EXPECT_TRUE(within(10, [&] { return client(hung)->hung; }));
    CFValue v;
    EXPECT_EQ(AXUIElementCopyAttributeValue(windowElement(hung), "AXTitle", &v), kAXErrorCannotComplete);
    EXPECT_EQ(AXUIElementSetAttributeValue(windowElement(hung), "AXSize", AXValueCreate(CGSize{100, 100})), kAXErrorCannotComplete);
    EXPECT_EQ(AXUIElementCopyAttributeValue(windowElement(alive), "AXTitle", &v), kAXErrorSuccess);
    EXPECT_FALSE(client(alive)->hung);
}

}  // namespace
}  // namespace vorn::test
