// Input on the X11 desk: hot keys as passive grabs (a chord held by another client is refused),
// posting through XTEST (keys posted while a hot key's chord is down wait for its release), and the
// screen as it truly is; the touchpad's gestures selected where the server has them.
#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <vector>

#include "Platform/desk/CGEvent.h"
#include "Platform/desk/CarbonHotKeys.h"
#include "Platform/desk/EventTap.h"
#include "x11/X11DeskFixture.h"

namespace vorn::test {
namespace {

using X11Input = X11DeskTest;

std::atomic<int> gPresses{0};
OSStatus countPress(EventHandlerCallRef, EventRef, void*) {
    ++gPresses;
    return noErr;
}

// A round trip: every request sent before it has been handled by the server.
void sync(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

void fake(xcb_connection_t* c, uint8_t type, xcb_keycode_t code) {
    xcb_test_fake_input(c, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
}

TEST_F(X11Input, AHotKeyFiresOncePerPressAndAChordAnotherClientHoldsIsRefused) {
    ASSERT_TRUE(startDesk());
    gPresses = 0;
    EventHandlerRef handler = nullptr;
    EventTypeSpec spec{kEventClassKeyboard, kEventHotKeyPressed};
    ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), &countPress, 1, &spec, nullptr, &handler), noErr);
    EventHotKeyRef hotKey = nullptr;
    // cmd+s: super+s on X.
    ASSERT_EQ(RegisterEventHotKey(1, cmdKey, {fourCharCode("test"), 1}, GetApplicationEventTarget(), 0, &hotKey), noErr);

    xcb_keycode_t super = keycodeOf(own_, 0xffeb), s = keycodeOf(own_, 's');
    ASSERT_TRUE(super && s);
    fake(own_, XCB_KEY_PRESS, super);
    fake(own_, XCB_KEY_PRESS, s);
    fake(own_, XCB_KEY_PRESS, s);  // held: the server repeats the key, which is no second press
    fake(own_, XCB_KEY_RELEASE, s);
    fake(own_, XCB_KEY_PRESS, s);
    fake(own_, XCB_KEY_RELEASE, s);
    fake(own_, XCB_KEY_RELEASE, super);
    EXPECT_TRUE(within(10, [] { return gPresses == 2; }));

    // A chord another client grabbed first (BadAccess on X) is taken.
    xcb_keycode_t t = keycodeOf(own_, 't');
    for (int lock : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)})
        xcb_grab_key(own_, 1, root_, uint16_t(XCB_MOD_MASK_4 | XCB_MOD_MASK_CONTROL | lock), t, XCB_GRAB_MODE_ASYNC,
                     XCB_GRAB_MODE_ASYNC);
    sync(own_);
    EventHotKeyRef taken = nullptr;
    EXPECT_EQ(RegisterEventHotKey(17, cmdKey | controlKey, {fourCharCode("test"), 2}, GetApplicationEventTarget(), 0, &taken),
              eventHotKeyExistsErr);
    EXPECT_EQ(RegisterEventHotKey(1, cmdKey, {fourCharCode("test"), 3}, GetApplicationEventTarget(), 0, &taken),
              eventHotKeyExistsErr) << "registered twice";
    EXPECT_EQ(UnregisterEventHotKey(hotKey), noErr);
    RemoveEventHandler(handler);
}

TEST_F(X11Input, KeysPostedWhileAChordIsDownWaitForItsReleaseAndReachTheFocusedClient) {
    ASSERT_TRUE(startDesk());
    TempDir dir("vorn-x11keys");
    std::string log = dir / "keys.log";
    uint32_t w = openClient({"--title", "typing", "--log", log});
    ASSERT_NE(w, 0u);
    gPresses = 0;
    EventHandlerRef handler = nullptr;
    EventTypeSpec spec{kEventClassKeyboard, kEventHotKeyPressed};
    ASSERT_EQ(InstallEventHandler(GetApplicationEventTarget(), &countPress, 1, &spec, nullptr, &handler), noErr);
    EventHotKeyRef hotKey = nullptr;
    ASSERT_EQ(RegisterEventHotKey(14, cmdKey, {fourCharCode("test"), 4}, GetApplicationEventTarget(), 0, &hotKey), noErr);
    xcb_keycode_t super = keycodeOf(own_, 0xffeb), e = keycodeOf(own_, 'e');
    fake(own_, XCB_KEY_PRESS, super);
    fake(own_, XCB_KEY_PRESS, e);
    // Once the hot key has fired (its grab holds the chord), post "d" as its handler would.
    ASSERT_TRUE(within(10, [] { return gPresses == 1; }));
    CGEventPost(kCGHIDEventTap, CGEventCreateKeyboardEvent(2, true));
    CGEventPost(kCGHIDEventTap, CGEventCreateKeyboardEvent(2, false));
    auto read = [&] {
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    fake(own_, XCB_KEY_RELEASE, e);
    fake(own_, XCB_KEY_RELEASE, super);
    xcb_keycode_t d = keycodeOf(own_, 'd');
    EXPECT_TRUE(within(10, [&] { return read().find("key " + std::to_string(d)) != std::string::npos; })) << read();
    // Super was released before the posted key went out: the client saw 'd' alone.
    EXPECT_FALSE(desk_->flagsState() & kCGEventFlagMaskCommand);
    UnregisterEventHotKey(hotKey);
    RemoveEventHandler(handler);
}

TEST_F(X11Input, ClicksLandAndTheScreenshotShowsWhatIsOnScreen) {
    ASSERT_TRUE(startDesk());
    TempDir dir("vorn-x11click");
    std::string log = dir / "clicks.log";
    uint32_t w = openClient({"--title", "red", "--color", "ff0000", "--log", log});
    ASSERT_NE(w, 0u);
    auto e = windowElement(w);
    ASSERT_EQ(AXUIElementSetAttributeValue(e, "AXPosition", AXValueCreate(CGPoint{200, 100})), kAXErrorSuccess);
    ASSERT_EQ(AXUIElementSetAttributeValue(e, "AXSize", AXValueCreate(CGSize{300, 200})), kAXErrorSuccess);
    ASSERT_TRUE(within(10, [&] { return geometry(w) == CGRect(200, 100, 300, 200); }));

    auto click = [](CGPoint at) {
        CGEventPost(kCGHIDEventTap, CGEventCreateMouseEvent(kCGEventLeftMouseDown, at, kCGMouseButtonLeft));
        CGEventPost(kCGHIDEventTap, CGEventCreateMouseEvent(kCGEventLeftMouseUp, at, kCGMouseButtonLeft));
    };
    click({250, 150});
    auto read = [&] {
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    EXPECT_TRUE(within(10, [&] { return read().find("button 1 at 50,50") != std::string::npos; })) << read();
    EXPECT_EQ(desk_->mouseLocation(), (CGPoint{250, 150}));

    // The client paints itself red; around it is the root's black.
    ASSERT_TRUE(within(10, [&] { return desk_->capture(CGRect(0, 0, 1600, 900)).pixel(300, 200).red > 0.99; }));
    Bitmap shot = desk_->capture(CGRect(0, 0, 1600, 900));
    EXPECT_EQ(shot.width(), 1600);
    EXPECT_LT(shot.pixel(150, 150).red, 0.5);
    EXPECT_LT(shot.pixel(300, 200).blue, 0.01);
}

std::atomic<int> gTappedKeys{0}, gTappedClicks{0};
CGEventRef countTapped(CGEventTapProxy, CGEventType type, const CGEventRef& event, void*) {
    if (type == kCGEventKeyDown && CGEventGetIntegerValueField(event, kCGKeyboardEventKeycode) == 0) ++gTappedKeys;
    if (type == kCGEventLeftMouseDown) ++gTappedClicks;
    return event;
}

TEST_F(X11Input, AListenOnlyTapHearsWhatOtherClientsAreTyped) {
    ASSERT_TRUE(startDesk());
    uint32_t w = openClient({"--title", "typing"});
    ASSERT_NE(w, 0u);
    gTappedKeys = gTappedClicks = 0;
    auto tap = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionListenOnly,
                                CGEventMaskBit(kCGEventKeyDown) | CGEventMaskBit(kCGEventLeftMouseDown), &countTapped, nullptr);
    ASSERT_TRUE(tap);
    CFRunLoopAddSource(loop_, CFMachPortCreateRunLoopSource(tap));
    xcb_keycode_t a = keycodeOf(own_, 'a');
    fake(own_, XCB_KEY_PRESS, a);
    fake(own_, XCB_KEY_RELEASE, a);
    fake(own_, XCB_KEY_PRESS, a);
    fake(own_, XCB_KEY_RELEASE, a);
    xcb_test_fake_input(own_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(own_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(own_);
    EXPECT_TRUE(within(10, [] { return gTappedKeys == 2 && gTappedClicks == 1; }))
        << gTappedKeys << " keys, " << gTappedClicks << " clicks";
    // A disabled tap hears nothing more.
    CGEventTapEnable(tap, false);
    fake(own_, XCB_KEY_PRESS, a);
    fake(own_, XCB_KEY_RELEASE, a);
    sync(own_);
    EXPECT_FALSE(within(0.5, [] { return gTappedKeys > 2; }));
    CFMachPortInvalidate(tap);
}

// How long since a person last acted, kind by kind, as the desk's sleep asks while the screen saver
// runs: from the raw input the desk hears, never from a question to the server (which answers for
// every kind at once, so that a key typed read as a move of the pointer too, and cost a round trip
// on the asking thread each time). A kind not heard since the desk began reads as never.
TEST_F(X11Input, TheTimeSinceTheLastInputOfEachKindComesFromTheRawInputHeard) {
    ASSERT_TRUE(startDesk());
    constexpr double never = std::numeric_limits<double>::max();
    struct Case {
        const char* what;
        std::function<void()> act;
        CGEventType heard;
        std::vector<CGEventType> unheard;
    };
    xcb_keycode_t a = keycodeOf(own_, 'a');
    const Case cases[] = {
        {"a key typed", [&] { fake(own_, XCB_KEY_PRESS, a); fake(own_, XCB_KEY_RELEASE, a); }, kCGEventKeyDown,
         {kCGEventMouseMoved, kCGEventLeftMouseDown, kCGEventScrollWheel}},
        {"a wheel step", [&] { fake(own_, XCB_BUTTON_PRESS, 4); fake(own_, XCB_BUTTON_RELEASE, 4); }, kCGEventScrollWheel,
         {kCGEventMouseMoved, kCGEventLeftMouseDown}},
        {"a click", [&] { fake(own_, XCB_BUTTON_PRESS, 1); fake(own_, XCB_BUTTON_RELEASE, 1); }, kCGEventLeftMouseDown,
         {kCGEventMouseMoved}},
        {"the pointer moved", [&] {
             xcb_test_fake_input(own_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, 300, 200, 0);
             xcb_flush(own_);
         }, kCGEventMouseMoved, {}},
    };
    auto since = [&](CGEventType type) { return desk_->secondsSinceLastEvent(type); };
    EXPECT_EQ(since(kCGAnyInputEventType), never) << "nothing heard yet";
    for (const Case& c : cases) {
        for (CGEventType type : c.unheard) EXPECT_EQ(since(type), never) << c.what << ": kind " << type << " before";
        c.act();
        EXPECT_TRUE(within(10, [&] { return since(c.heard) < 5; })) << c.what;
        for (CGEventType type : c.unheard) EXPECT_EQ(since(type), never) << c.what << ": kind " << type << " is not heard";
        const double any = since(kCGAnyInputEventType);  // read first: the kind's read comes later
        EXPECT_LE(any, since(c.heard)) << c.what;
    }
}

// Xvfb has no touchpad, so no gesture comes: what shows is the desk's selection on the root as the
// server keeps it (the gesture events beside the raw input where the server speaks XInput 2.4, the
// raw input alone on an older one), and that asking for them spoilt nothing the raw input brings.
TEST_F(X11Input, TheRootHearsTouchpadGesturesWhereTheServerHasThem) {
    ASSERT_TRUE(startDesk());
    auto* version = xcb_input_xi_query_version_reply(own_, xcb_input_xi_query_version(own_, 2, 4), nullptr);
    ASSERT_TRUE(version);
    const bool serverHasGestures =
        version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 4);
    std::free(version);
    xcb_connection_t* desk = desk_->connection().raw();
    auto* reply = xcb_input_xi_get_selected_events_reply(desk, xcb_input_xi_get_selected_events(desk, root_), nullptr);
    ASSERT_TRUE(reply);
    std::vector<uint32_t> words;
    for (auto it = xcb_input_xi_get_selected_events_masks_iterator(reply); it.rem; xcb_input_event_mask_next(&it))
        if (it.data->deviceid == XCB_INPUT_DEVICE_ALL_MASTER)
            words.assign(xcb_input_event_mask_mask(it.data),
                         xcb_input_event_mask_mask(it.data) + xcb_input_event_mask_mask_length(it.data));
    std::free(reply);
    auto selected = [&](int type) { return size_t(type / 32) < words.size() && (words[type / 32] >> (type % 32)) & 1; };
    EXPECT_TRUE(selected(XCB_INPUT_RAW_KEY_PRESS) && selected(XCB_INPUT_RAW_BUTTON_PRESS) && selected(XCB_INPUT_RAW_MOTION));
    for (int type = XCB_INPUT_GESTURE_PINCH_BEGIN; type <= XCB_INPUT_GESTURE_SWIPE_END; ++type)
        EXPECT_EQ(selected(type), serverHasGestures) << "event type " << type;

    // The raw input still reaches a listening tap.
    gTappedKeys = gTappedClicks = 0;
    auto tap = CGEventTapCreate(kCGSessionEventTap, kCGHeadInsertEventTap, kCGEventTapOptionListenOnly,
                                CGEventMaskBit(kCGEventKeyDown) | CGEventMaskBit(kCGEventGestureSwipe), &countTapped, nullptr);
    ASSERT_TRUE(tap);
    CFRunLoopAddSource(loop_, CFMachPortCreateRunLoopSource(tap));
    const xcb_keycode_t a = keycodeOf(own_, 'a');
    fake(own_, XCB_KEY_PRESS, a);
    fake(own_, XCB_KEY_RELEASE, a);
    EXPECT_TRUE(within(10, [] { return gTappedKeys == 1; }));
    CFMachPortInvalidate(tap);
}

}  // namespace
}  // namespace vorn::test
