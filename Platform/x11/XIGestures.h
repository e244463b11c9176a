#pragma once
// Touchpad gestures on X: the pinch and swipe events of XInput 2.4 (a server with libinput sends them
// for two or more fingers pinching and three or more swiping), read from the bytes libxcb hands over,
// and turned into the desk's gesture events as the Mac's trackpad gives them: a gesture begins and
// ends (beginGesture, endGesture, with each finger's touch phase), a pinch magnifies and rotates, a
// swipe moves with its phase. A swipe over one of the program's own windows also scrolls it with the
// scroll phases of a trackpad, as a sideways swipe does in a Mac scroll view. Nothing here talks to
// the server: the desk selects the events and delivers what comes out.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Platform/desk/CGEvent.h"

namespace vorn::x11 {

// One pinch or swipe event as the server sent it.
struct XIGesture {
    enum class Kind { pinch, swipe };
    enum class Stage { begin, update, end };
    Kind kind = Kind::swipe;
    Stage stage = Stage::begin;
    uint32_t fingers = 0;     // the event's detail
    uint32_t root = 0, event = 0, child = 0;
    double rootX = 0, rootY = 0;  // pixels
    double dx = 0, dy = 0;        // the move since the last event, pixels, accelerated as the pointer is
    double scale = 1;             // pinch: the fingers' spread against the begin's
    double angleDelta = 0;        // pinch: degrees turned since the last event, clockwise
    uint32_t modifiers = 0;       // the X modifier state in effect
    bool cancelled = false;       // an end that undoes the gesture

    // XI_GesturePinchBegin … XI_GestureSwipeEnd (event types 27 to 32) as libxcb gives a generic event:
    // its 32 bytes, the full sequence number, then the rest. Anything else, or too few bytes, is none.
    static std::optional<XIGesture> parse(const uint8_t* bytes, size_t size);
};

// What the desk selects on the root for XInput, from the server's answer to XIQueryVersion (32 bytes
// in this client's byte order): the raw input the taps hear from 2.1 on, and the gestures from 2.4 on.
// An older server would refuse the gesture bits, so they are asked only of one that knows them.
struct XISelection {
    bool raw = false;
    bool gestures = false;
    std::vector<uint32_t> mask;  // the mask words for every master device; empty: select nothing

    static XISelection forServer(const uint8_t* versionReply, size_t size);
    // The gesture bits alone, for a server that refused them with the raw ones (another client holds
    // the root's gestures).
    XISelection withoutGestures() const;
};

// Turns the server's gesture events into the desk's, one gesture at a time. A begin while another
// gesture runs ends that one as cancelled first; an update or end of no gesture begun is dropped.
class GestureTranslator {
public:
    struct Output {
        std::vector<CGEventRef> gestures;  // for the taps, the monitors or the window under the fingers
        std::vector<CGEventRef> scrolls;   // a swipe as a trackpad's phased scrolling, for own windows
    };
    // `pixelsPerPoint` converts the server's pixels to desk points.
    Output feed(const XIGesture& gesture, double pixelsPerPoint = 1);
    bool active() const { return active_.has_value(); }

    // The most fingers a gesture is taken to have: the server's count is a 32-bit number.
    static constexpr uint32_t maxFingers = 10;

private:
    struct Running {
        XIGesture::Kind kind;
        uint32_t fingers;
        double scale;
    };
    void cancel(Output& out, const Running& running, CGPoint at);
    std::optional<Running> active_;
};

}  // namespace vorn::x11
