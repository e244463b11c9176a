// Active event taps on the X11 desk: a tap decides about another client's presses (swallowed ones
// never reach it, passed ones do and focus its window), a tap that does not answer in time is
// disabled and the press goes on, a keyboard tap made from a hot key's handler holds the keyboard
// once the chord is up, the sound keys reach a tap as the Mac's auxiliary buttons, and other
// programs' input reaches the foreign sink with the modifier flags it was typed with.
#include <xcb/xtest.h>

#include <fstream>
#include <sstream>

#include "Platform/desk/CGEvent.h"
#include "Platform/desk/CarbonHotKeys.h"
#include "Platform/desk/EventTap.h"
#include "Platform/desk/SystemDefinedEvent.h"
#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

using X11Taps = X11DeskTest;

struct Tapped {
    CGEventType type;
    CGPoint at;
    int64_t key;
    int64_t data1;
    CGEventFlags flags;
};

// What one tap heard, and what it swallows.
struct Recorder {
    std::mutex mutex;
    std::vector<Tapped> heard;
    std::function<bool(const CGEventRef&)> swallows;

    std::vector<Tapped> snapshot() {
        std::lock_guard lock(mutex);
        return heard;
    }
    size_t count(const std::function<bool(const Tapped&)>& match) {
        auto all = snapshot();
        return size_t(std::count_if(all.begin(), all.end(), match));
    }
};

CGEventRef record(CGEventTapProxy, CGEventType type, const CGEventRef& event, void* info) {
    auto* r = static_cast<Recorder*>(info);
    {
        std::lock_guard lock(r->mutex);
        r->heard.push_back({type, CGEventGetLocation(event), CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode),
                            NSEventData1(event), CGEventGetFlags(event)});
    }
    return r->swallows && r->swallows(event) ? nullptr : event;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class X11TapsFixture : public X11Taps {
public:
    // A tap on the desk's loop, made there (from a hot key's handler, say).
    CFMachPortRef tapFor(CGEventMask mask, Recorder& recorder) { return tap(mask, recorder, loop_); }

protected:
    void moveTo(CGPoint p) {
        xcb_test_fake_input(own_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, int16_t(p.x), int16_t(p.y), 0);
        xcb_flush(own_);
    }
    void button(bool down) {
        xcb_test_fake_input(own_, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(own_);
    }
    void key(xcb_keysym_t keysym, bool down) {
        xcb_test_fake_input(own_, down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycodeOf(own_, keysym), XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        xcb_flush(own_);
    }
    void type(xcb_keysym_t keysym) {
        key(keysym, true);
        key(keysym, false);
    }
    // A client of ours at `frame`, logging what it gets.
    uint32_t placedClient(const std::string& title, CGRect frame, const std::string& log, std::vector<std::string> more = {}) {
        std::vector<std::string> args{"--title", title, "--log", log};
        args.insert(args.end(), more.begin(), more.end());
        uint32_t w = openClient(args);
        if (!w) return 0;
        auto e = windowElement(w);
        AXUIElementSetAttributeValue(e, "AXPosition", AXValueCreate(frame.origin));
        AXUIElementSetAttributeValue(e, "AXSize", AXValueCreate(frame.size));
        return within(10, [&] { return geometry(w) == frame; }) ? w : 0;
    }
    CFMachPortRef tap(CGEventMask mask, Recorder& recorder, RunLoop& on) {
        auto made = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionDefault, mask, &record,
                                     &recorder);
        if (made) CFRunLoopAddSource(on, CFMachPortCreateRunLoopSource(made));
        return made;
    }
};

constexpr CGEventMask kLeftClick = CGEventMaskBit(kCGEventLeftMouseDown) | CGEventMaskBit(kCGEventLeftMouseDragged) |
                                   CGEventMaskBit(kCGEventLeftMouseUp);

TEST_F(X11TapsFixture, ASwallowedPressNeverReachesItsWindowAndAPassedOneLandsAndFocusesIt) {
    ASSERT_TRUE(startDesk());
    TempDir dir("vorn-x11taps");
    uint32_t left = placedClient("left", CGRect(0, 0, 400, 400), dir / "left.log");
    uint32_t right = placedClient("right", CGRect(400, 0, 400, 400), dir / "right.log");
    ASSERT_TRUE(left && right);
    ASSERT_TRUE(within(10, [&] { return activeWindow() == right; }));
    // Presses in the top half are the tap's.
    Recorder recorder;
    recorder.swallows = [](const CGEventRef& e) { return CGEventGetLocation(e).y < 200; };
    auto t = tap(kLeftClick, recorder, loop_);
    ASSERT_TRUE(t);
    ASSERT_TRUE(within(10, [&] { return desk_->tapGrabs().presses; }));

    // A hand is slower than the server: each step of the swallowed click waits until the tap has it
    // (while a press is frozen, the server reports queued motion where the pointer is when it thaws).
    auto heard = [&](CGEventType type, CGPoint at) {
        return within(10, [&] { return recorder.count([&](const Tapped& h) { return h.type == type && h.at == at; }) > 0; });
    };
    moveTo({100, 100});
    button(true);
    ASSERT_TRUE(heard(kCGEventLeftMouseDown, {100, 100}));
    moveTo({150, 120});
    ASSERT_TRUE(heard(kCGEventLeftMouseDragged, {150, 120}));
    button(false);
    ASSERT_TRUE(heard(kCGEventLeftMouseUp, {150, 120}));
    moveTo({100, 300});
    button(true);
    button(false);
    auto swallowedUp = [](const Tapped& h) { return h.type == kCGEventLeftMouseUp && h.at == CGPoint{150, 120}; };
    ASSERT_TRUE(within(10, [&] { return readFile(dir / "left.log").find("button 1 at 100,300") != std::string::npos; }))
        << readFile(dir / "left.log");
    EXPECT_TRUE(within(10, [&] { return activeWindow() == left; })) << "the passed press did not focus its window";
    EXPECT_EQ(readFile(dir / "left.log").find("at 100,100"), std::string::npos) << "a swallowed press reached the window";
    // The swallowed click's drag and release came to the tap; the passed click's release went to the window.
    EXPECT_EQ(recorder.count([](const Tapped& h) { return h.type == kCGEventLeftMouseDown; }), 2u);
    EXPECT_EQ(recorder.count([](const Tapped& h) { return h.type == kCGEventLeftMouseDragged && h.at == CGPoint{150, 120}; }), 1u);
    EXPECT_EQ(recorder.count(swallowedUp), 1u);
    EXPECT_EQ(recorder.count([](const Tapped& h) { return h.type == kCGEventLeftMouseUp && h.at == CGPoint{100, 300}; }), 0u);

    // Without the tap nothing is grabbed, and a press goes straight to its window.
    CFMachPortInvalidate(t);
    ASSERT_TRUE(within(10, [&] { return !desk_->tapGrabs().presses; }));
    moveTo({500, 50});
    button(true);
    button(false);
    EXPECT_TRUE(within(10, [&] { return readFile(dir / "right.log").find("button 1 at 100,50") != std::string::npos; }));
}

// A header bar hands its drag to the window manager (_NET_WM_MOVERESIZE): the taps hear that drag and
// its release as on the Mac, where a title-bar drag is in the event stream like any other, and a
// step a tap swallows does not move the window.
TEST_F(X11TapsFixture, ADragAClientHandsOverIsHeardByTheTapsAndAStepTheySwallowDoesNotMoveTheWindow) {
    ASSERT_TRUE(startDesk());
    TempDir dir("vorn-x11helddrag");
    const CGRect start(100, 100, 300, 200);
    uint32_t w = placedClient("bar", start, dir / "bar.log", {"--header-bar"});
    ASSERT_NE(w, 0u);
    Recorder recorder;
    recorder.swallows = [](const CGEventRef& e) {
        return CGEventGetType(e) == kCGEventLeftMouseDragged && CGEventGetLocation(e).x >= 600;
    };
    auto t = tap(kLeftClick, recorder, loop_);
    ASSERT_TRUE(t);
    ASSERT_TRUE(within(10, [&] { return desk_->tapGrabs().presses; }));
    auto heard = [&](CGEventType type, CGPoint at) {
        return within(10, [&] { return recorder.count([&](const Tapped& h) { return h.type == type && h.at == at; }) > 0; });
    };

    moveTo({150, 110});
    button(true);
    ASSERT_TRUE(within(10, [&] { return readFile(dir / "bar.log").find("button 1") != std::string::npos; }));
    // The drag is taken over a moment after the press; a move before that is the client's.
    const CGRect moved(200, 150, 300, 200);
    EXPECT_TRUE(within(10, [&] {
        moveTo({251, 161});
        moveTo({250, 160});
        return geometry(w) == moved;
    })) << geometry(w).minX() << "," << geometry(w).minY();
    EXPECT_TRUE(heard(kCGEventLeftMouseDragged, {250, 160}));
    moveTo({700, 160});
    ASSERT_TRUE(heard(kCGEventLeftMouseDragged, {700, 160}));
    EXPECT_FALSE(within(1, [&] { return geometry(w) != moved; })) << "a swallowed step moved the window";
    button(false);
    EXPECT_TRUE(heard(kCGEventLeftMouseUp, {700, 160}));
    // The pointer is free again: a move no longer carries the window, and a press reaches its window.
    moveTo({260, 300});
    button(true);
    button(false);
    EXPECT_TRUE(within(10, [&] { return readFile(dir / "bar.log").find("button 1 at 60,150") != std::string::npos; }))
        << readFile(dir / "bar.log");
    EXPECT_EQ(geometry(w), moved);
    CFMachPortInvalidate(t);
}

TEST_F(X11TapsFixture, ATapThatDoesNotAnswerInTimeIsDisabledAndThePointerIsNotLeftFrozen) {
    ASSERT_TRUE(startDesk());
    TempDir dir("vorn-x11watchdog");
    uint32_t w = placedClient("slow", CGRect(0, 0, 400, 400), dir / "slow.log");
    ASSERT_NE(w, 0u);
    desk_->setTapTimeout(0.3);
    // The tap's loop never turns, as a main loop stuck in long work.
    RunLoop stuck;
    Recorder recorder;
    auto t = tap(kLeftClick, recorder, stuck);
    ASSERT_TRUE(t);
    ASSERT_TRUE(within(10, [&] { return desk_->tapGrabs().presses; }));
    moveTo({50, 60});
    button(true);
    button(false);
    EXPECT_TRUE(within(10, [&] { return readFile(dir / "slow.log").find("button 1 at 50,60") != std::string::npos; }))
        << readFile(dir / "slow.log");
    EXPECT_FALSE(CGEventTapIsEnabled(t));
    // The next click is not held up: the disabled tap is passed by at once.
    moveTo({70, 80});
    button(true);
    button(false);
    EXPECT_TRUE(within(10, [&] { return readFile(dir / "slow.log").find("button 1 at 70,80") != std::string::npos; }));
    CFMachPortInvalidate(t);
}

struct LeaderState {
    X11TapsFixture* test;
    Recorder* recorder;
    CFMachPortRef tap;
};

OSStatus openLeader(EventHandlerCallRef, EventRef, void* info) {
    auto* s = static_cast<LeaderState*>(info);
    s->tap = s->test->tapFor(CGEventMaskBit(kCGEventKeyDown), *s->recorder);
    return noErr;
}

TEST_F(X11TapsFixture, AKeyboardTapMadeWhileItsChordIsDownHoldsTheKeyboardOnceTheChordIsUp) {
    ASSERT_TRUE(startDesk());
    TempDir dir("vorn-x11leader");
    uint32_t w = openClient({"--title", "typing", "--log", dir / "keys.log"});
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(within(10, [&] { return activeWindow() == w; }));
    std::vector<CGEventRef> foreign;
    std::mutex foreignMutex;
    desk_->setForeignEventSink([&](const CGEventRef& e) {
        std::lock_guard lock(foreignMutex);
        foreign.push_back(e);
    });
    Recorder recorder;
    // The tap swallows every key but "c", which goes on to the window.
    recorder.swallows = [](const CGEventRef& e) { return CGEventGetIntegerValueField(e, kCGKeyboardEventKeycode) != 8; };
    LeaderState state{this, &recorder, nullptr};
    EventHandlerRef handler = nullptr;
    EventTypeSpec spec{kEventClassKeyboard, kEventHotKeyPressed};
    ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), &openLeader, 1, &spec, &state, &handler), noErr);
    EventHotKeyRef hotKey = nullptr;
    ASSERT_EQ(RegisterEventHotKey(37, cmdKey, {fourCharCode("test"), 9}, GetApplicationEventTarget(), 0, &hotKey), noErr);

    // super+l opens the "leader"; the hot key's own grab holds the keyboard until l is up.
    key(0xffeb, true);
    key('l', true);
    ASSERT_TRUE(within(10, [&] {
        return loop_.postAndWait(std::function<bool()>([&] { return state.tap != nullptr; }), 5).value_or(false);
    }));
    key('l', false);
    key(0xffeb, false);
    ASSERT_TRUE(within(10, [&] { return desk_->tapGrabs().keyboard; }));
    type('a');
    type('c');
    xcb_keycode_t a = keycodeOf(own_, 'a'), c = keycodeOf(own_, 'c'), b = keycodeOf(own_, 'b');
    auto log = [&] { return readFile(dir / "keys.log"); };
    EXPECT_TRUE(within(10, [&] { return log().find("key " + std::to_string(c) + "\n") != std::string::npos; })) << log();
    EXPECT_EQ(log().find("key " + std::to_string(a) + "\n"), std::string::npos) << "a swallowed key reached the window";
    EXPECT_EQ(recorder.count([](const Tapped& h) { return h.type == kCGEventKeyDown && h.key == 0; }), 1u);
    {
        std::lock_guard lock(foreignMutex);
        for (auto& e : foreign)
            EXPECT_FALSE(e->type == kCGEventKeyDown && CGEventGetIntegerValueField(e, kCGKeyboardEventKeycode) == 0)
                << "a swallowed key reached the global monitors";
    }

    // The tap goes with its panel, and the keyboard is the window's again.
    loop_.postAndWait([&] { CFMachPortInvalidate(state.tap); }, 5);
    ASSERT_TRUE(within(10, [&] { return !desk_->tapGrabs().keyboard; }));
    type('b');
    EXPECT_TRUE(within(10, [&] { return log().find("key " + std::to_string(b) + "\n") != std::string::npos; })) << log();
    desk_->setForeignEventSink(nullptr);
    UnregisterEventHotKey(hotKey);
    RemoveEventHandler(handler);
}

TEST_F(X11TapsFixture, TheSoundKeysReachATapAsAuxiliaryButtonsAndAPassedOneGoesOnToTheWindow) {
    ASSERT_TRUE(startDesk());
    TempDir dir("vorn-x11sound");
    uint32_t w = openClient({"--title", "listening", "--log", dir / "keys.log"});
    ASSERT_NE(w, 0u);
    ASSERT_TRUE(within(10, [&] { return activeWindow() == w; }));
    constexpr xcb_keysym_t kRaise = 0x1008ff13, kMute = 0x1008ff12;
    ASSERT_TRUE(keycodeOf(own_, kRaise) && keycodeOf(own_, kMute)) << "the server's keymap has no sound keys";
    Recorder recorder;
    recorder.swallows = [](const CGEventRef& e) { return (NSEventData1(e) >> 16) != 7; };  // mute goes on
    auto t = tap(CGEventMaskBit(kCGEventSystemDefined), recorder, loop_);
    ASSERT_TRUE(t);
    ASSERT_TRUE(within(10, [&] { return desk_->tapGrabs().soundKeys; }));
    type(kRaise);
    type(kMute);
    auto log = [&] { return readFile(dir / "keys.log"); };
    EXPECT_TRUE(within(10, [&] { return log().find("key " + std::to_string(keycodeOf(own_, kMute))) != std::string::npos; }))
        << log();
    EXPECT_EQ(log().find("key " + std::to_string(keycodeOf(own_, kRaise))), std::string::npos) << log();
    // Sound up pressed and released, as data1 carries them (key type 0; 0x0A down, 0x0B up), then mute
    // down; mute's release went on to the window with its press.
    auto heard = recorder.snapshot();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0].data1, (int64_t(0) << 16) | (0x0A << 8));
    EXPECT_EQ(heard[1].data1, (int64_t(0) << 16) | (0x0B << 8));
    EXPECT_EQ(heard[2].data1, (int64_t(7) << 16) | (0x0A << 8));
    CFMachPortInvalidate(t);
}

TEST_F(X11Taps, OtherProgramsKeysAndClicksReachTheForeignSinkWithTheModifiersHeld) {
    ASSERT_TRUE(startDesk());
    std::mutex m;
    std::vector<std::tuple<CGEventType, int64_t, CGEventFlags>> heard;
    desk_->setForeignEventSink([&](const CGEventRef& e) {
        std::lock_guard lock(m);
        heard.emplace_back(e->type, CGEventGetIntegerValueField(e, kCGKeyboardEventKeycode), CGEventGetFlags(e));
    });
    auto fake = [&](uint8_t type, xcb_keycode_t code) {
        xcb_test_fake_input(own_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(own_);
    };
    xcb_keycode_t shift = keycodeOf(own_, 0xffe1), a = keycodeOf(own_, 'a');
    fake(XCB_KEY_PRESS, shift);
    fake(XCB_KEY_PRESS, a);
    fake(XCB_KEY_RELEASE, a);
    fake(XCB_KEY_RELEASE, shift);
    fake(XCB_BUTTON_PRESS, 1);
    fake(XCB_BUTTON_RELEASE, 1);
    const std::vector<std::tuple<CGEventType, int64_t, CGEventFlags>> expected = {
        {kCGEventFlagsChanged, 56, kCGEventFlagMaskShift}, {kCGEventKeyDown, 0, kCGEventFlagMaskShift},
        {kCGEventKeyUp, 0, kCGEventFlagMaskShift},          {kCGEventFlagsChanged, 56, 0},
        {kCGEventLeftMouseDown, 0, 0},                      {kCGEventLeftMouseUp, 0, 0},
    };
    EXPECT_TRUE(within(10, [&] {
        std::lock_guard lock(m);
        return heard.size() >= expected.size();
    }));
    desk_->setForeignEventSink(nullptr);
    std::lock_guard lock(m);
    EXPECT_EQ(heard, expected);
}

}  // namespace
}  // namespace vorn::test
