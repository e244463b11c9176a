// The bar event tap on its own thread, fed synthetic events through the desk's tap chain: bar drags,
// hyper drags, chrome clicks and row drags, what passes through, the re-arming of a disabled or dead
// tap, and the gesture flags the window manager reads.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "Platform/desk/CGEvent.h"
#include "Platform/ui/Cursor.h"
#include "Vorn/windows/BarDragTap.h"
#include "tests/Vorn/windows/DeskHome.h"
#include "tests/Vorn/windows/LogCapture.h"

namespace vorn::test {
namespace {

using namespace std::chrono_literals;

constexpr CGEventFlags kHyper = kCGEventFlagMaskControl | kCGEventFlagMaskAlternate | kCGEventFlagMaskCommand;

struct TapDesk : DeskHome {
    std::unique_ptr<BarDragTap> tap;
    LogCapture log;
    std::vector<std::string> calls;
    pid_t mail = 0;
    uint32_t mailWindow = 0;
    // A vertical bar in the gap between two tiles, and the tiles.
    HandleBar vertical{Rect{716, 40, 8, 800}, 1, false, "d"};
    Rect left{20, 40, 696, 800}, right{724, 40, 696, 800};

    TapDesk() {
        Cursor::reset();
        // This application's chrome: a full-screen window at a low level, as the rails are.
        DeskWindow rails;
        rails.own = true;
        rails.layer = -2147483623 + 1;
        rails.bounds = CGRect(0, 0, 1440, 900);
        rails.ignoresMouse = true;
        desk->registerOwnWindow(rails);
        mail = launch("Mail");
        tap = std::make_unique<BarDragTap>(loop);
        record();
    }
    ~TapDesk() override {
        tap.reset();
        Cursor::reset();
    }

    void record() {
        tap->onDrag = [this](const HandleBar& bar, double px) { calls.push_back("drag " + std::to_string(bar.tag) + " " + std::to_string(int(px * 10))); };
        tap->onEnd = [this] { calls.push_back("end"); };
        tap->onRailClick = [this](Point p, bool shift) { calls.push_back("click " + std::to_string(int(p.x)) + (shift ? " shift" : "")); };
        tap->onRailRightClick = [this](Point p) { calls.push_back("right " + std::to_string(int(p.x))); };
        tap->onHyperDragMove = [this](WindowID id, Point) { calls.push_back("hyper move " + std::to_string(id)); };
        tap->onHyperDragEnd = [this](WindowID id, Point) { calls.push_back("hyper end " + std::to_string(id)); };
        tap->onRowDragStart = [this](WindowID id) { calls.push_back("row start " + std::to_string(id)); };
        tap->onRowDragMove = [this](WindowID id, Point) { calls.push_back("row move " + std::to_string(id)); };
        tap->onRowDragEnd = [this](WindowID id, Point) { calls.push_back("row end " + std::to_string(id)); };
    }
    void feed() {
        tap->feedChrome({vertical}, {Rect{0, 25, 1440, 875}}, {}, {}, {left, right});
    }
    // Polls (the tap works on its own thread) until `condition` holds, for 10 s at most.
    static bool waitFor(const std::function<bool()>& condition) {
        auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!condition() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
        return condition();
    }
    void startTap() {
        tap->start();
        ASSERT_TRUE(waitFor([this] { return tap->armed(); }));
    }
    // Waits until the desk routed everything posted, serving the main loop meanwhile (the hyper
    // press waits for it), then runs what the tap posted.
    void routed() {
        auto done = std::async(std::launch::async, [this] { desk->waitEventsRouted(); });
        while (done.wait_for(1ms) != std::future_status::ready) loop.drain();
        loop.drain();
    }
    void post(CGEventType type, CGPoint p, CGEventFlags flags = 0) {
        auto event = CGEventCreateMouseEvent(type, p,
                                             type == kCGEventRightMouseDown || type == kCGEventRightMouseUp
                                                 ? kCGMouseButtonRight
                                                 : kCGMouseButtonLeft);
        event->flags = flags;
        desk->post(event);
        routed();
    }
    void key(CGKeyCode code, CGEventFlags flags) {
        auto event = CGEventCreateKeyboardEvent(code, true);
        event->flags = flags;
        desk->post(event);
        routed();
    }
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

using BarDragTapTest = TapDesk;

TEST_F(BarDragTapTest, BarDragBesideTheBarStepsAndEnds) {
    feed();
    startTap();
    post(kCGEventLeftMouseDown, {710, 400});  // 6 pt left of the bar
    EXPECT_EQ(tap->activeBar(), vertical);
    EXPECT_EQ(Cursor::current(), Cursor::resizeLeftRight());
    EXPECT_TRUE(desk->buttonState(kCGMouseButtonLeft));
    // Steps below half a point produce nothing, even many of them: the reference moves each time.
    for (int i = 1; i <= 5; ++i) post(kCGEventLeftMouseDragged, {710 + 0.4 * i, 400});
    EXPECT_TRUE(take().empty());
    post(kCGEventLeftMouseDragged, {722, 400});
    post(kCGEventLeftMouseUp, {722, 400});
    EXPECT_EQ(take(), (std::vector<std::string>{"drag 1 100", "end"}));
    EXPECT_EQ(Cursor::stackDepth(), 0u);
    EXPECT_FALSE(tap->activeBar());
    EXPECT_EQ(desk->frontmost(), std::nullopt) << "the swallowed press activated nothing";
}

TEST_F(BarDragTapTest, NearerBarWinsAndATieKeepsTheFirst) {
    HandleBar a{Rect{700, 40, 8, 800}, 1, false, "d"}, b{Rect{712, 40, 8, 800}, 2, false, "d"};
    tap->feedChrome({a, b}, {}, {}, {}, {});
    startTap();
    post(kCGEventLeftMouseDown, {713, 400});
    EXPECT_EQ(tap->activeBar()->tag, 2);
    post(kCGEventLeftMouseUp, {713, 400});
    post(kCGEventLeftMouseDown, {710, 400});  // 6 from both centre lines
    EXPECT_EQ(tap->activeBar()->tag, 1);
    post(kCGEventLeftMouseUp, {710, 400});
}

TEST_F(BarDragTapTest, AMenuOverTheBarTakesThePress) {
    feed();
    DeskWindow menu;
    menu.pid = mail;
    menu.layer = 101;
    menu.bounds = CGRect(650, 300, 200, 300);
    desk->openWindow(menu);
    startTap();
    post(kCGEventLeftMouseDown, {718, 400});
    EXPECT_FALSE(tap->activeBar());
    post(kCGEventLeftMouseUp, {718, 400});
}

// A float over the bar takes a press on its title bar: the desk activates its application and no
// split moves. A tile reaching under the bar (its edge) leaves the press to the bar.
TEST_F(BarDragTapTest, AFloatOverTheBarTakesThePressATileUnderItDoesNot) {
    const uint32_t tile = open(mail, CGRect(left.x, left.y, left.w + 6, left.h));
    const uint32_t floating = open(mail, CGRect(600, 300, 300, 200));
    tap->feedChrome({vertical}, {Rect{0, 25, 1440, 875}}, {}, {}, {left, right, Rect{600, 300, 300, 200}}, {tile});
    startTap();
    post(kCGEventLeftMouseDown, {718, 310});
    EXPECT_FALSE(tap->activeBar());
    post(kCGEventLeftMouseDragged, {740, 310});
    post(kCGEventLeftMouseUp, {740, 310});
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(desk->frontmost(), std::optional<pid_t>(mail));
    EXPECT_EQ(desk->focusedWindowFrame(), std::optional<CGRect>(frameOf(floating)));

    post(kCGEventLeftMouseDown, {718, 600});  // the tile's edge, under the bar, below the float
    EXPECT_EQ(tap->activeBar(), vertical);
    post(kCGEventLeftMouseUp, {718, 600});
    EXPECT_EQ(take(), (std::vector<std::string>{"end"}));
}

TEST_F(BarDragTapTest, HyperPresses) {
    feed();
    std::optional<WindowID> answer = 77;
    int asked = 0;
    tap->onHyperDragStart = [&](Point) {
        ++asked;
        return answer;
    };
    startTap();
    post(kCGEventLeftMouseDown, {300, 400}, kHyper);
    EXPECT_EQ(tap->hyperTarget(), 77u);
    EXPECT_EQ(Cursor::current(), Cursor::closedHand());
    post(kCGEventLeftMouseDragged, {320, 400}, kHyper);
    post(kCGEventLeftMouseUp, {320, 400}, kHyper);
    EXPECT_EQ(take(), (std::vector<std::string>{"hyper move 77", "hyper end 77"}));
    EXPECT_EQ(Cursor::stackDepth(), 0u);

    post(kCGEventLeftMouseDown, {300, 400}, kHyper | kCGEventFlagMaskShift);
    EXPECT_EQ(asked, 1) << "shift spoils the hyper set";
    post(kCGEventLeftMouseUp, {300, 400});

    answer.reset();
    post(kCGEventLeftMouseDown, {718, 400}, kHyper);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(tap->activeBar(), vertical) << "no window to drag: an ordinary press, here on a bar";
    post(kCGEventLeftMouseUp, {718, 400});
}

// The main loop busy past the bound: the press passes as ordinary. A question the loop never
// started is dropped; an answer that comes late ends the drag it began where it started.
TEST_F(BarDragTapTest, AHyperPressDuringABusyMainLoopPassesAfterTheBound) {
    feed();
    int asked = 0;
    tap->onHyperDragStart = [&](Point) {
        ++asked;
        return std::optional<WindowID>(55);
    };
    startTap();
    // Not serving the main loop: the tap gives up after its bound, and the window server does not
    // disable it (its time-out is longer).
    auto event = CGEventCreateMouseEvent(kCGEventLeftMouseDown, {300, 400}, kCGMouseButtonLeft);
    event->flags = kHyper;
    desk->post(event);
    desk->waitEventsRouted();
    EXPECT_FALSE(tap->hyperTarget());
    EXPECT_TRUE(tap->armed());
    loop.drain();
    EXPECT_EQ(asked, 0) << "the question came too late to be asked";
    EXPECT_TRUE(take().empty());
    post(kCGEventLeftMouseUp, {300, 400});

    // Served, but the answer takes longer than the bound.
    tap->onHyperDragStart = [&](Point) {
        ++asked;
        std::this_thread::sleep_for(std::chrono::duration<double>(tap->hyperWait * 3));
        return std::optional<WindowID>(55);
    };
    post(kCGEventLeftMouseDown, {300, 400}, kHyper);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(tap->hyperTarget());
    EXPECT_EQ(take(), (std::vector<std::string>{"hyper end 55"}));
    post(kCGEventLeftMouseUp, {300, 400});
}

TEST_F(BarDragTapTest, ChromeClicksAndTheirReleases) {
    feed();
    mailWindow = open(mail, CGRect(900, 500, 400, 300));
    startTap();
    // In the visible frame, off the tiles: the chrome's.
    post(kCGEventLeftMouseDown, {10, 500}, kCGEventFlagMaskShift);
    // Released over another application's window: still swallowed.
    post(kCGEventLeftMouseUp, {1000, 600});
    EXPECT_EQ(take(), (std::vector<std::string>{"click 10 shift"}));
    EXPECT_NE(desk->frontmost(), std::optional<pid_t>(mail));
    // On a tile: passes.
    post(kCGEventLeftMouseDown, {100, 500});
    post(kCGEventLeftMouseUp, {100, 500});
    EXPECT_TRUE(take().empty());
    // Over another application's window in front of the chrome: passes, and activates it.
    post(kCGEventLeftMouseDown, {1000, 600});
    post(kCGEventLeftMouseUp, {1000, 600});
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(desk->frontmost(), std::optional<pid_t>(mail));
    EXPECT_EQ(tap->lastDecider(), "Mail (pid " + std::to_string(mail) + ", level 0)");
    // Right presses on the chrome.
    post(kCGEventRightMouseDown, {10, 500});
    post(kCGEventRightMouseUp, {10, 500});
    EXPECT_EQ(take(), (std::vector<std::string>{"right 10"}));
}

TEST_F(BarDragTapTest, RowDragsBeginBeyondFivePoints) {
    feed();
    tap->feedRows({Rect{0, 100, 20, 30}}, {{Rect{0, 100, 20, 30}, 42}});
    startTap();
    post(kCGEventLeftMouseDown, {10, 110});
    post(kCGEventLeftMouseDragged, {15, 110});
    EXPECT_FALSE(tap->rowDrag()) << "5 points is still a click";
    post(kCGEventLeftMouseDragged, {15.1, 110});
    EXPECT_EQ(tap->rowDrag(), 42u);
    post(kCGEventLeftMouseDragged, {40, 120});
    post(kCGEventLeftMouseUp, {40, 120});
    EXPECT_EQ(take(), (std::vector<std::string>{"click 10", "row start 42", "row move 42", "row move 42", "row end 42"}));
    EXPECT_EQ(Cursor::stackDepth(), 0u);
}

TEST_F(BarDragTapTest, HandOnWindowLingersHalfASecondAfterADraggedRelease) {
    int dragged = 0, lifted = 0;
    tap->onHandDragged = [&dragged] { ++dragged; };
    tap->onHandLifted = [&lifted] { ++lifted; };
    EXPECT_TRUE(tap->handOnWindow()) << "no tap yet";
    startTap();
    EXPECT_FALSE(tap->handOnWindow());
    open(mail, CGRect(300, 300, 400, 300));
    post(kCGEventLeftMouseDown, {500, 310});
    post(kCGEventLeftMouseDragged, {502, 310});
    EXPECT_FALSE(tap->handOnWindow()) << "3 points or less";
    EXPECT_EQ(dragged, 0);
    post(kCGEventLeftMouseDragged, {510, 310});
    post(kCGEventLeftMouseDragged, {530, 310});
    EXPECT_TRUE(tap->handOnWindow());
    EXPECT_EQ(dragged, 1) << "the press became a drag, told once";
    EXPECT_EQ(lifted, 0);
    post(kCGEventLeftMouseUp, {530, 310});
    EXPECT_EQ(lifted, 1) << "the release of the dragged gesture, told once";
    post(kCGEventLeftMouseDown, {520, 320});
    post(kCGEventLeftMouseUp, {520, 320});
    EXPECT_EQ(dragged, 1) << "a click is no drag";
    EXPECT_EQ(lifted, 1) << "a click is no drag";
    clock->advance(0.49);
    EXPECT_TRUE(tap->handOnWindow());
    clock->advance(0.02);
    EXPECT_FALSE(tap->handOnWindow());
    CGEventTapEnable(tap->tapPort(), false);
    EXPECT_TRUE(tap->handOnWindow()) << "a disabled tap";
}

// A drag the tap takes moves windows by layout (a bar's split, a row's trade, a hyper drag): the
// window manager must not read those moves as the user's hand on a window, which it would swap
// back where the hand "dropped" them. Only a press the tap lets pass is the hand's.
TEST_F(BarDragTapTest, ADragTheTapTakesIsNeverTheHandOnAWindow) {
    int dragged = 0, lifted = 0;
    tap->onHandDragged = [&dragged] { ++dragged; };
    tap->onHandLifted = [&lifted] { ++lifted; };
    tap->onHyperDragStart = [](Point) { return std::optional<WindowID>(77); };
    feed();
    tap->feedRows({Rect{0, 100, 20, 30}, Rect{0, 140, 20, 30}}, {{Rect{0, 100, 20, 30}, 42}, {Rect{0, 140, 20, 30}, 43}});
    startTap();
    struct Case {
        const char* what;
        CGPoint from, to;
        CGEventFlags flags;
        std::string last;
    };
    const std::vector<Case> cases = {
        {"a bar", {718, 400}, {760, 400}, 0, "end"},
        {"a row onto another", {10, 115}, {10, 155}, 0, "row end 42"},
        {"a hyper drag", {300, 400}, {360, 400}, kHyper, "hyper end 77"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        post(kCGEventLeftMouseDown, c.from, c.flags);
        for (int step = 1; step <= 8; ++step)
            post(kCGEventLeftMouseDragged,
                 {c.from.x + (c.to.x - c.from.x) * step / 8, c.from.y + (c.to.y - c.from.y) * step / 8}, c.flags);
        EXPECT_FALSE(tap->handOnWindow()) << "while the tap's drag lasts";
        post(kCGEventLeftMouseUp, c.to, c.flags);
        EXPECT_FALSE(tap->handOnWindow()) << "once it ended";
        const auto calls = take();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back(), c.last);
    }
    EXPECT_EQ(dragged, 0);
    EXPECT_EQ(lifted, 0);

    // The same motion on a window the press passes to is the hand's.
    open(mail, CGRect(300, 300, 400, 300));
    post(kCGEventLeftMouseDown, {500, 310});
    post(kCGEventLeftMouseDragged, {530, 310});
    EXPECT_TRUE(tap->handOnWindow());
    post(kCGEventLeftMouseUp, {530, 310});
    EXPECT_EQ(dragged, 1);
    EXPECT_EQ(lifted, 1);
}

TEST_F(BarDragTapTest, FallThroughWarningNamesTheWinnerOncePerFiveSeconds) {
    feed();
    tap->feedRows({Rect{900, 500, 100, 30}}, {});
    open(mail, CGRect(800, 400, 400, 300));
    startTap();
    for (int i = 0; i < 2; ++i) {
        post(kCGEventLeftMouseDown, {950, 510});
        post(kCGEventLeftMouseUp, {950, 510});
    }
    const std::string warning = "bar tap: press on a rail row at 950,510 fell through — the window that won it: Mail (pid " +
                                std::to_string(mail) + ", level 0)";
    EXPECT_EQ(log.count(warning), 1u);
    clock->advance(5.1);
    post(kCGEventLeftMouseDown, {950, 510});
    post(kCGEventLeftMouseUp, {950, 510});
    EXPECT_EQ(log.count(warning), 2u);
}

TEST_F(BarDragTapTest, ScreenshotChordsOpenTheCaptureWindow) {
    startTap();
    key(kVK::ANSI_4, kCGEventFlagMaskCommand | kCGEventFlagMaskShift);
    key(kVK::ANSI_4, kCGEventFlagMaskCommand | kCGEventFlagMaskShift);
    EXPECT_EQ(log.count("bar tap: screenshot chord — the capture overlay owns presses until Esc or the region is done"), 1u);
    // While it is live, another application's full-screen overlay takes presses.
    DeskWindow shot;
    shot.pid = mail;
    shot.layer = 25;
    shot.bounds = CGRect(0, 0, 1440, 900);
    desk->openWindow(shot);
    feed();
    post(kCGEventLeftMouseDown, {10, 500});
    post(kCGEventLeftMouseUp, {10, 500});
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(tap->lastDecider(), "Mail full-screen overlay (level 25)");
    // Escape ends it: the overlay is idle again and the chrome takes the press.
    key(kVK::Escape, 0);
    post(kCGEventLeftMouseDown, {10, 500});
    post(kCGEventLeftMouseUp, {10, 500});
    EXPECT_EQ(take(), (std::vector<std::string>{"click 10"}));
}

TEST_F(BarDragTapTest, DisabledByTheSystemIsReenabledInTheCallback) {
    startTap();
    desk->disableTapsForUserInput();
    EXPECT_TRUE(waitFor([&] { return log.has("bar tap: macOS disabled it (user input) — re-armed"); }));
    EXPECT_TRUE(tap->armed());

    // Too slow an answer: the window server disables it by time-out; the callback re-enables it.
    desk->setTapTimeout(0.01);
    tap->hyperWait = 0.2;
    tap->onHyperDragStart = [](Point) { return std::optional<WindowID>(); };
    auto event = CGEventCreateMouseEvent(kCGEventLeftMouseDown, {300, 400}, kCGMouseButtonLeft);
    event->flags = kHyper;
    desk->post(event);
    desk->waitEventsRouted();
    EXPECT_TRUE(waitFor([&] { return log.has("bar tap: macOS disabled it (timeout) — re-armed"); }));
    desk->setTapTimeout(1.0);
    loop.drain();
}

TEST_F(BarDragTapTest, HealthCheckReenablesThenRecreatesADeadTapOnce) {
    feed();
    startTap();
    tap->ensureArmed("reconcile");
    EXPECT_FALSE(log.has("re-armed (reconcile)")) << "an enabled tap is left alone";

    // Disabled in the middle of a bar drag: re-enabled, the drag ends and its cursor comes off.
    post(kCGEventLeftMouseDown, {718, 400});
    ASSERT_EQ(Cursor::stackDepth(), 1u);
    CGEventTapEnable(tap->tapPort(), false);
    tap->ensureArmed("reconcile");
    loop.drain();
    EXPECT_TRUE(log.has("bar tap: was disabled — re-armed (reconcile)"));
    EXPECT_FALSE(tap->activeBar());
    EXPECT_EQ(Cursor::stackDepth(), 0u);
    EXPECT_EQ(take(), (std::vector<std::string>{"end"}));
    post(kCGEventLeftMouseUp, {718, 400});

    // Dead: a new tap on a new thread, and only one of them hears each event.
    CFMachPortInvalidate(tap->tapPort());
    tap->ensureArmed("wake");
    EXPECT_TRUE(log.has("bar tap: dead — re-creating (wake)"));
    ASSERT_TRUE(waitFor([this] { return tap->armed(); }));
    EXPECT_EQ(tap->tapsCreated(), 2);
    post(kCGEventLeftMouseDown, {10, 500});
    post(kCGEventLeftMouseUp, {10, 500});
    EXPECT_EQ(take(), (std::vector<std::string>{"click 10"}));
    EXPECT_EQ(Cursor::stackDepth(), 0u);
}

TEST_F(BarDragTapTest, WithoutTheGrantThereIsNoTap) {
    desk->setTrusted(false);
    tap->start();
    EXPECT_TRUE(waitFor([&] { return log.has("bar tap: could not create event tap (Accessibility?)"); }));
    EXPECT_TRUE(tap->handOnWindow());
    tap->ensureArmed("reconcile");  // nothing to re-arm, and no retry
    EXPECT_EQ(tap->tapsCreated(), 0);
}

// An application of the system's, as the tap finds it by bundle identifier.
pid_t launchSystem(Desk& desk, const std::string& name, const std::string& bundle) {
    DeskApplication app;
    app.name = name;
    app.bundle = bundle;
    app.policy = ActivationPolicy::Accessory;
    return desk.launch(app);
}

// With the Dock revealed (its full-screen window at the Dock's level over an autohidden Dock) a
// press on its strip is the Dock's, though the strip lies inside the visible frame; without the
// reveal, and off the strip, the same presses are the chrome's.
TEST_F(BarDragTapTest, ARevealedDockStripTakesPressesInIt) {
    const Rect strip{0, 852, 1440, 48};
    tap->feedChrome({vertical}, {Rect{0, 25, 1440, 875}}, {strip}, {}, {left, right});
    pid_t dock = launchSystem(*desk, "Dock", "com.apple.dock");
    startTap();
    // Not revealed: the press in the strip is the chrome's.
    post(kCGEventLeftMouseDown, {700, 870});
    post(kCGEventLeftMouseUp, {700, 870});
    EXPECT_EQ(take(), (std::vector<std::string>{"click 700"}));

    DeskWindow revealed;
    revealed.pid = dock;
    revealed.layer = CGWindowLevelForKey(CGWindowLevelKey::Dock);
    revealed.bounds = CGRect(0, 0, 1440, 900);
    revealed.title = "Dock";
    ASSERT_TRUE(desk->openWindow(revealed));
    post(kCGEventLeftMouseDown, {700, 870});
    post(kCGEventLeftMouseUp, {700, 870});
    EXPECT_TRUE(take().empty()) << "the revealed strip's press passes to the Dock";
    EXPECT_EQ(log.count("bar tap: Dock has a FULL-SCREEN window at level " + std::to_string(revealed.layer) +
                        " — a backdrop, not a menu; chrome clicks stay ours"),
              1u)
        << log.dump();
    // Off the strip the chrome keeps its presses, revealed or not.
    post(kCGEventLeftMouseDown, {10, 500});
    post(kCGEventLeftMouseUp, {10, 500});
    EXPECT_EQ(take(), (std::vector<std::string>{"click 10"}));
}

// Notification Center's full-screen sheet over the chrome: a press on one of its islands (a banner)
// is handed to it, with a note at most every 2 s; a press on the empty sheet stays the chrome's.
TEST_F(BarDragTapTest, ANotificationCenterIslandTakesItsPressesWithNotesEvery2Seconds) {
    feed();
    pid_t centre = launchSystem(*desk, "Notification Center", "com.apple.notificationcenterui");
    const int level = CGWindowLevelForKey(CGWindowLevelKey::MainMenu) - 1;
    DeskWindow sheet;
    sheet.pid = centre;
    sheet.layer = level;
    sheet.bounds = CGRect(0, 0, 1440, 900);
    sheet.ignoresMouse = true;  // see-through: its Accessibility answers come from what lies on it
    ASSERT_TRUE(desk->openWindow(sheet));
    DeskWindow banner;
    banner.pid = centre;
    banner.layer = level - 1;
    banner.bounds = CGRect(1070, 30, 360, 100);
    banner.role = "AXGroup";
    banner.subrole = "AXNotificationCenterBanner";
    ASSERT_TRUE(desk->openWindow(banner));
    startTap();
    const std::string note = "bar tap: press at 1100,60 handed to Notification Center — an island on its level-" +
                             std::to_string(level) + " sheet (AXGroup 1070,30 360×100)";
    post(kCGEventLeftMouseDown, {1100, 60});
    post(kCGEventLeftMouseUp, {1100, 60});
    EXPECT_TRUE(take().empty()) << "the banner's press is Notification Center's";
    EXPECT_EQ(tap->lastDecider(), "Notification Center island (a banner) on its level-" + std::to_string(level) + " sheet");
    EXPECT_EQ(log.count(note), 1u) << log.dump();
    // Within 2 s: handed again, not noted again.
    clock->advance(1.9);
    post(kCGEventLeftMouseDown, {1100, 60});
    post(kCGEventLeftMouseUp, {1100, 60});
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(log.count(note), 1u);
    clock->advance(0.2);
    post(kCGEventLeftMouseDown, {1100, 60});
    post(kCGEventLeftMouseUp, {1100, 60});
    EXPECT_EQ(log.count(note), 2u) << log.dump();
    // The empty sheet is a backdrop: the chrome's press, noted once.
    post(kCGEventLeftMouseDown, {10, 500});
    post(kCGEventLeftMouseUp, {10, 500});
    EXPECT_EQ(take(), (std::vector<std::string>{"click 10"}));
    const std::string backdrop = "bar tap: Notification Center has a FULL-SCREEN window at level " + std::to_string(level) +
                                 " — a backdrop, not a menu; chrome clicks stay ours";
    EXPECT_EQ(log.count(backdrop), 1u) << log.dump();
    post(kCGEventLeftMouseDown, {10, 500});
    post(kCGEventLeftMouseUp, {10, 500});
    EXPECT_EQ(take(), (std::vector<std::string>{"click 10"}));
    EXPECT_EQ(log.count(backdrop), 1u);
}

}  // namespace
}  // namespace vorn::test
