// Touchpad gestures from XInput 2.4, read from the bytes libxcb hands over and turned into the desk's
// gesture events. Xvfb has no touchpad, so the events are recorded: each is laid out in libxcb's own
// event structures as the server sends them (pinches and swipes, begun, moved, ended and cancelled,
// with their fingers, deltas, scale and turn), and what the desk makes of each is checked in turn.
#include <gtest/gtest.h>
#include <xcb/xinput.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/x11/XIGestures.h"

namespace vorn::x11 {
namespace {

constexpr uint8_t kOpcode = 131;  // any extension opcode: the desk checks it before the decoder

// XInput sends fractions as signed 16.16 fixed point, so 1.25 goes out as 81920 and -2.5 as
// -163840. Numbers with at most sixteen binary places, such as halves and eighths, survive this
// exactly, which is what lets the field test compare decoded doubles without a tolerance of its
// own.
int32_t fp(double v) { return int32_t(std::lround(v * 65536)); }

// One recorded event, as libxcb gives it to the program.
struct Recorded {
    // The order of these fields is part of the tests: the tables below fill them by position, so
    // {kSwipeUpdate, 3, 400, 300, -30, 2} is type, fingers, x, y, dx, dy. A field put in between
    // would shift every later number without a compile error in most rows.
    uint16_t type;
    uint32_t fingers = 3;
    double x = 400, y = 300;
    double dx = 0, dy = 0;
    double scale = 1, angle = 0;  // pinches only
    uint32_t flags = 0;
    uint32_t modifiers = 0;

    // The type picks the structure: pinch types are numbered below swipe types, so one comparison
    // with the pinch's end parts them. The begin structure serves the update and end too, since
    // libxcb gives all three stages of a kind the same layout.
    std::vector<uint8_t> bytes() const {
        const bool pinch = type <= XCB_INPUT_GESTURE_PINCH_END;
        std::vector<uint8_t> out;
        // The generic lambda fills what both structures share and works on a copy, so callers must
        // assign its result back. Scale and angle are set outside it because the swipe structure
        // has no such members and the lambda would not compile for it.
        auto fill = [&](auto event) {
            event.response_type = XCB_GE_GENERIC;
            event.extension = kOpcode;
            event.sequence = 77;
            // The length counts four-byte units beyond the first 32 bytes of the event. The other
            // four of the 36 are the full sequence number that libxcb inserts itself, which the
            // server's length knows nothing of.
            event.length = uint32_t((sizeof event - 36) / 4);
            event.event_type = type;
            event.deviceid = 2;
            event.time = 123456;
            event.detail = fingers;
            event.root = 0x2a0;
            event.event = 0x2a0;
            event.child = 0x600001;
            event.root_x = fp(x);
            event.root_y = fp(y);
            event.event_x = fp(x);
            event.event_y = fp(y);
            event.delta_x = fp(dx);
            event.delta_y = fp(dy);
            // Half the accelerated delta, so the two can be told apart: a decoder that took these
            // fields would report -15,1 where the first story expects -30,2.
            event.delta_unaccel_x = fp(dx / 2);
            event.delta_unaccel_y = fp(dy / 2);
            event.sourceid = 11;
            // The effective set alone is filled; base, latched and locked stay zero from the value
            // initialisation, so a modifier found later can have come from this field only.
            event.mods.effective = modifiers;
            event.flags = flags;
            return event;
        };
        if (pinch) {
            xcb_input_gesture_pinch_begin_event_t e{};
            e.scale = fp(scale);
            e.delta_angle = fp(angle);
            e = fill(e);
            out.resize(sizeof e);
            std::memcpy(out.data(), &e, sizeof e);
        } else {
            xcb_input_gesture_swipe_begin_event_t e{};
            e = fill(e);
            out.resize(sizeof e);
            std::memcpy(out.data(), &e, sizeof e);
        }
        return out;
    }
};

const char* name(CGEventType type) {
    // Kinds outside this list become "other", which no expectation contains, so an unexpected
    // event fails the comparison instead of passing unseen.
    switch (type) {
        case kCGEventGestureBegin: return "begin";
        case kCGEventGestureEnd: return "end";
        case kCGEventGestureMagnify: return "magnify";
        case kCGEventGestureRotate: return "rotate";
        case kCGEventGestureSwipe: return "swipe";
        case kCGEventScrollWheel: return "scroll";
        default: return "other";
    }
}

std::string number(double v) {
    char text[32];
    // With %g whole numbers lose their decimals, -30.0 reading "-30", and a negative zero would
    // read "-0", so an expected "d-40,0" also requires a plain zero.
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// An event in a few words: its kind, phase, touches (count x touch phase), and what it moved.
std::string describe(const CGEventRef& e) {
    // A scroll carries its phase in an integer field, the gestures in the event's own member. In
    // the stories 1 is begun, 4 moved, 8 ended and 16 cancelled, so "swipe p4 t3x2 d-30,2" is a
    // moving swipe of three touches, each in touch phase 2, that went 30 left and 2 along y.
    std::string s = std::string(name(e->type)) + " p" + std::to_string(e->type == kCGEventScrollWheel
                                                                         ? CGEventGetIntegerValueField(e, kCGScrollWheelEventScrollPhase)
                                                                         : e->phase);
    if (!e->touchPhases.empty()) {
        // Only the first touch's phase is printed; each touch that differs from it adds "(mixed)",
        // so an expected "t3x2" holds for all three touches and not just the first.
        s += " t" + std::to_string(e->touchPhases.size()) + "x" + std::to_string(e->touchPhases.front());
        for (int phase : e->touchPhases)
            if (phase != e->touchPhases.front()) s += "(mixed)";
    }
    if (e->deltaX != 0 || e->deltaY != 0) s += " d" + number(e->deltaX) + "," + number(e->deltaY);
    // Printed even at zero, unlike the deltas above, because a pinch's begin and an end without
    // further change must still carry a magnification, read as "m0".
    if (e->type == kCGEventGestureMagnify) s += " m" + number(CGEventGetDoubleValueField(e, kVornGestureMagnification));
    if (e->type == kCGEventGestureRotate) s += " r" + number(CGEventGetDoubleValueField(e, kVornGestureRotation));
    if (e->type == kCGEventScrollWheel) {
        // No story expects "wheel", so this marker fails any scroll that is not flagged as
        // continuous.
        if (!CGEventGetIntegerValueField(e, kCGScrollWheelEventIsContinuous)) s += " wheel";
        if (CGEventGetIntegerValueField(e, kVornScrollWheelEventInvertedFromDevice)) s += " natural";
    }
    return s;
}

std::string describe(const std::vector<CGEventRef>& events) {
    // No events give an empty string, which is how the stories say that nothing may come out.
    std::string s;
    for (const auto& e : events) s += (s.empty() ? "" : " | ") + describe(e);
    return s;
}

constexpr uint16_t kPinchBegin = XCB_INPUT_GESTURE_PINCH_BEGIN, kPinchUpdate = XCB_INPUT_GESTURE_PINCH_UPDATE,
                   kPinchEnd = XCB_INPUT_GESTURE_PINCH_END, kSwipeBegin = XCB_INPUT_GESTURE_SWIPE_BEGIN,
                   kSwipeUpdate = XCB_INPUT_GESTURE_SWIPE_UPDATE, kSwipeEnd = XCB_INPUT_GESTURE_SWIPE_END;

TEST(XIGestures, RecordedGesturesBecomeTheDesksGestureEventsInTurn) {
    struct Step {
        Recorded event;
        const char* gestures;  // what the taps and monitors hear
        const char* scrolls;   // what an own window under the fingers scrolls
    };
    struct Story {
        const char* what;
        std::vector<Step> steps;
        double pixelsPerPoint = 1;
    };
    // A pinch's scale is measured from its begin, while the desk wants the change since the last
    // event: 1.25, 1.5 and 1.0 become 0.25, 0.25 and -0.5. The turn arrives as a change already
    // and only has its sign flipped, 5 becoming -5, and a turn of zero sends no rotate. Swipes
    // come out twice, as gestures and as scrolls; pinches never scroll. A cancelled end has phase
    // 16 in place of 8.
    const Story stories[] = {
        {"a three-finger swipe to the left",
         {{{kSwipeBegin}, "begin p1 t3x1 | swipe p1 t3x1", "scroll p1 natural"},
          {{kSwipeUpdate, 3, 400, 300, -30, 2}, "swipe p4 t3x2 d-30,2", "scroll p4 d-30,2 natural"},
          {{kSwipeUpdate, 3, 370, 302, -40}, "swipe p4 t3x2 d-40,0", "scroll p4 d-40,0 natural"},
          {{kSwipeEnd, 3, 330, 302}, "swipe p8 t3x8 | end p8 t3x8", "scroll p8 natural"}}},
        {"a four-finger swipe the user takes back",
         {{{kSwipeBegin, 4}, "begin p1 t4x1 | swipe p1 t4x1", "scroll p1 natural"},
          {{kSwipeUpdate, 4, 400, 300, 0, 25}, "swipe p4 t4x2 d0,25", "scroll p4 d0,25 natural"},
          {{kSwipeEnd, 4, 400, 325, 0, 0, 1, 0, XCB_INPUT_GESTURE_SWIPE_EVENT_FLAGS_GESTURE_SWIPE_CANCELLED},
           "swipe p16 t4x16 | end p16 t4x16", "scroll p16 natural"}}},
        {"a two-finger pinch that opens and turns",
         {{{kPinchBegin, 2}, "begin p1 t2x1 | magnify p1 m0", ""},
          {{kPinchUpdate, 2, 400, 300, 0, 0, 1.25, 5}, "magnify p4 m0.25 | rotate p4 r-5", ""},
          {{kPinchUpdate, 2, 400, 300, 0, 0, 1.5, 0}, "magnify p4 m0.25", ""},
          {{kPinchUpdate, 2, 400, 300, 0, 0, 1.0, -2.5}, "magnify p4 m-0.5 | rotate p4 r2.5", ""},
          {{kPinchEnd, 2, 400, 300, 0, 0, 1.0}, "magnify p8 m0 | end p8 t2x8", ""}}},
        {"a pinch cancelled",
         {{{kPinchBegin, 3}, "begin p1 t3x1 | magnify p1 m0", ""},
          {{kPinchEnd, 3, 400, 300, 0, 0, 0.75, 0, XCB_INPUT_GESTURE_PINCH_EVENT_FLAGS_GESTURE_PINCH_CANCELLED},
           "magnify p16 m-0.25 | end p16 t3x16", ""}}},
        {"moves and ends of no gesture begun are left out",
         {{{kSwipeUpdate, 3, 400, 300, 5, 5}, "", ""},
          {{kSwipeEnd}, "", ""},
          {{kPinchUpdate, 2, 400, 300, 0, 0, 2}, "", ""},
          {{kPinchEnd, 2}, "", ""}}},
        {"a begin while a swipe runs cancels the swipe first; the other kind's moves are not the pinch's",
         {{{kSwipeBegin}, "begin p1 t3x1 | swipe p1 t3x1", "scroll p1 natural"},
          {{kPinchBegin, 2}, "swipe p16 t3x16 | end p16 t3x16 | begin p1 t2x1 | magnify p1 m0", "scroll p16 natural"},
          {{kSwipeUpdate, 3, 400, 300, 10}, "", ""},
          {{kSwipeEnd}, "", ""},
          {{kPinchEnd, 2, 400, 300, 0, 0, 1.5}, "magnify p8 m0.5 | end p8 t2x8", ""}}},
        {"a finger count no hand has is held to ten, and none to one",
         {{{kSwipeBegin, 0xffffffffu}, "begin p1 t10x1 | swipe p1 t10x1", "scroll p1 natural"},
          {{kSwipeEnd, 0xffffffffu}, "swipe p8 t10x8 | end p8 t10x8", "scroll p8 natural"},
          {{kPinchBegin, 0}, "begin p1 t1x1 | magnify p1 m0", ""},
          {{kPinchEnd, 0}, "magnify p8 m0 | end p8 t1x8", ""}}},
        {"on a display of two pixels a point the moves are in points",
         {{{kSwipeBegin, 3, 800, 600}, "begin p1 t3x1 | swipe p1 t3x1", "scroll p1 natural"},
          {{kSwipeUpdate, 3, 800, 600, -60, 8}, "swipe p4 t3x2 d-30,4", "scroll p4 d-30,4 natural"},
          {{kSwipeEnd, 3, 740, 608}, "swipe p8 t3x8 | end p8 t3x8", "scroll p8 natural"}},
         2},
    };
    for (const auto& story : stories) {
        SCOPED_TRACE(story.what);
        // The translator remembers the running gesture and its last scale between events, so each
        // story gets its own and its steps must be fed in the order listed.
        GestureTranslator translator;
        for (size_t i = 0; i < story.steps.size(); ++i) {
            SCOPED_TRACE("event " + std::to_string(i + 1));
            const auto& step = story.steps[i];
            const auto bytes = step.event.bytes();
            const auto gesture = XIGesture::parse(bytes.data(), bytes.size());
            // Every recorded event here is well formed, the ones to be left out included: ignoring
            // a move without a begin is the translator's work, not the parser's.
            ASSERT_TRUE(gesture);
            const auto out = translator.feed(*gesture, story.pixelsPerPoint);
            EXPECT_EQ(describe(out.gestures), step.gestures);
            EXPECT_EQ(describe(out.scrolls), step.scrolls);
            // Positions are divided by the same factor as the deltas: 800,600 at two pixels a
            // point must be found at 400,300. The loop holds this for all gesture events of a
            // step, including those that close a swipe when a pinch cuts in.
            const CGPoint at{step.event.x / story.pixelsPerPoint, step.event.y / story.pixelsPerPoint};
            for (const auto& e : out.gestures) EXPECT_EQ(e->location, at);
        }
        EXPECT_FALSE(translator.active()) << "every story ends its gesture";
    }
}

TEST(XIGestures, TheEventsFieldsAndTheModifiersHeld) {
    // Each number is different and a multiple of an eighth, so a swapped field shows up and no
    // rounding enters the comparison.
    Recorded pinch{kPinchUpdate, 2, 512.5, 384.25, 1.5, -2.75, 1.125, -3.5};
    pinch.modifiers = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;
    auto bytes = pinch.bytes();
    auto g = XIGesture::parse(bytes.data(), bytes.size());
    ASSERT_TRUE(g);
    EXPECT_EQ(g->kind, XIGesture::Kind::pinch);
    EXPECT_EQ(g->stage, XIGesture::Stage::update);
    EXPECT_EQ(g->fingers, 2u);
    EXPECT_EQ(g->root, 0x2a0u);
    EXPECT_EQ(g->child, 0x600001u);
    EXPECT_DOUBLE_EQ(g->rootX, 512.5);
    EXPECT_DOUBLE_EQ(g->rootY, 384.25);
    EXPECT_DOUBLE_EQ(g->dx, 1.5);
    EXPECT_DOUBLE_EQ(g->dy, -2.75);
    EXPECT_DOUBLE_EQ(g->scale, 1.125);
    // The parser keeps the sign the server sent; the flip seen in the stories happens later, in
    // the translator.
    EXPECT_DOUBLE_EQ(g->angleDelta, -3.5);
    EXPECT_FALSE(g->cancelled);

    GestureTranslator translator;
    Recorded begin{kSwipeBegin};
    begin.modifiers = XCB_MOD_MASK_CONTROL;
    bytes = begin.bytes();
    // The scale of pixels to a point is left to its default here, as only the flags are looked at.
    // Control must reach both lists, since programs may hear the gesture or the scroll.
    const auto out = translator.feed(*XIGesture::parse(bytes.data(), bytes.size()));
    ASSERT_FALSE(out.gestures.empty());
    EXPECT_EQ(out.gestures[0]->flags & kCGEventFlagMaskControl, kCGEventFlagMaskControl);
    EXPECT_EQ(out.scrolls[0]->flags & kCGEventFlagMaskControl, kCGEventFlagMaskControl);
}

TEST(XIGestures, WhatIsNoGestureEventIsNone) {
    const auto swipe = Recorded{kSwipeUpdate}.bytes();
    const auto pinch = Recorded{kPinchEnd}.bytes();
    // Takes the bytes by value, so the shared swipe stays whole for the next case. It overwrites
    // without growing, so the offset plus the values must lie within the event.
    auto with = [](std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> values) {
        std::memcpy(bytes.data() + at, values.data(), values.size());
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        // Kept apart from the bytes so that a case can announce fewer than it holds, as the cut
        // ones do.
        size_t size;
    };
    // Offset 0 is the response type, 4 the four-byte length and 8 the two-byte event type. The
    // values are spelled low byte first, so the table takes a little-endian machine for granted.
    const Case cases[] = {
        {"no bytes", {}, 0},
        {"the fixed part only", swipe, 36},
        {"a swipe one byte short", swipe, swipe.size() - 1},
        {"a pinch cut to a swipe's size", pinch, swipe.size()},
        {"not a generic event", with(swipe, 0, {XCB_KEY_PRESS}), swipe.size()},
        {"a touch end (26), not a gesture", with(swipe, 8, {26, 0}), swipe.size()},
        {"a type past the swipe's end (33)", with(swipe, 8, {33, 0}), swipe.size()},
        {"a length too short for a swipe", with(swipe, 4, {2, 0, 0, 0}), swipe.size()},
        {"a length past the bytes", with(swipe, 4, {0xff, 0xff, 0xff, 0xff}), swipe.size()},
        {"a swipe's bytes called a pinch", with(swipe, 8, {XCB_INPUT_GESTURE_PINCH_UPDATE, 0}), swipe.size()},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(XIGesture::parse(c.bytes.empty() ? nullptr : c.bytes.data(), c.size)) << c.what;
    // A later server's longer event is read for the fields it shares.
    auto longer = swipe;
    // Eight more bytes raise the length by two units; it has to be written back below, so that the
    // event's own length and the size passed in agree.
    longer.resize(swipe.size() + 8);
    const uint32_t length = uint32_t((longer.size() - 36) / 4);
    std::memcpy(longer.data() + 4, &length, 4);
    EXPECT_TRUE(XIGesture::parse(longer.data(), longer.size()));
}

// XIQueryVersion's answers as servers send them: gestures are selected from 2.4 on, raw input from 2.1.
TEST(XIGestures, TheRootSelectionFollowsTheServersVersion) {
    // Lays out the 32 bytes of the reply: byte 0 is 1 for a reply and 0 for an error, the length
    // of anything beyond 32 bytes is at 4, and the major and minor versions are at 8 and 10, in
    // the machine's own byte order.
    auto reply = [](uint16_t major, uint16_t minor, uint8_t type = 1, uint32_t length = 0) {
        std::vector<uint8_t> bytes(32, 0);
        bytes[0] = type;
        bytes[2] = 9;
        std::memcpy(bytes.data() + 4, &length, 4);
        std::memcpy(bytes.data() + 8, &major, 2);
        std::memcpy(bytes.data() + 10, &minor, 2);
        return bytes;
    };
    const uint32_t raw = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                         XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                         XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    uint32_t low = raw;
    // The mask has one bit per event type, 32 to a word. Pinch begin to swipe update are types 27
    // to 31 and still fit the first word beside the raw events.
    for (int type = XCB_INPUT_GESTURE_PINCH_BEGIN; type <= XCB_INPUT_GESTURE_SWIPE_UPDATE; ++type) low |= 1u << type;
    // Swipe end is type 32, so it is bit 0 of a second word; shifting by 32 itself would be
    // undefined. This is why a selection with gestures has two words and one without has a single
    // word.
    const uint32_t high = 1u << (XCB_INPUT_GESTURE_SWIPE_END - 32);
    struct Case {
        const char* what;
        std::vector<uint8_t> answer;
        bool raw, gestures;
        std::vector<uint32_t> mask;
    };
    const Case cases[] = {
        {"XInput 2.0: no raw input for the taps", reply(2, 0), false, false, {}},
        {"2.1", reply(2, 1), true, false, {raw}},
        {"2.2 (touch)", reply(2, 2), true, false, {raw}},
        {"2.3 (barriers), as Xorg 1.20 answers", reply(2, 3), true, false, {raw}},
        {"2.4, as Xorg 21.1 and Xvfb answer", reply(2, 4), true, true, {low, high}},
        {"a later minor version", reply(2, 7), true, true, {low, high}},
        {"a later major version", reply(3, 0), true, true, {low, high}},
        {"an error, not a reply", reply(2, 4, 0), false, false, {}},
        {"a reply with a length XIQueryVersion's has not", reply(2, 4, 1, 3), false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto s = XISelection::forServer(c.answer.data(), c.answer.size());
        EXPECT_EQ(s.raw, c.raw);
        EXPECT_EQ(s.gestures, c.gestures);
        EXPECT_EQ(s.mask, c.mask);
    }
    const auto whole = reply(2, 4);
    EXPECT_FALSE(XISelection::forServer(whole.data(), 31).raw) << "short";
    EXPECT_FALSE(XISelection::forServer(nullptr, 32).raw);
    // A server that refuses the gestures (another client holds them on the root) keeps the raw input.
    const auto refused = XISelection::forServer(whole.data(), whole.size()).withoutGestures();
    EXPECT_TRUE(refused.raw);
    EXPECT_FALSE(refused.gestures);
    // The second word must go as well, not merely be zeroed: the comparison is with a vector of
    // exactly one word.
    EXPECT_EQ(refused.mask, std::vector<uint32_t>{raw});
}

}  // namespace
}  // namespace vorn::x11
