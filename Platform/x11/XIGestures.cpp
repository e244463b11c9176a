// XInput 2.4 gesture events read field by field, and the desk's gesture events made from them.
#include "Platform/x11/XIGestures.h"

#include <algorithm>
#include <cstring>

#include "Platform/x11/KeySyms.h"

namespace vorn::x11 {

namespace {

constexpr uint8_t kGenericEvent = 35;
// XI_GesturePinchBegin … XI_GestureSwipeEnd.
constexpr uint16_t kPinchBegin = 27, kSwipeEnd = 32;
// Where the fields sit in what libxcb hands over: the wire's first 32 bytes, the 4 bytes of the full
// sequence number it inserts, then the rest of the wire event.
constexpr size_t kFixed = 36;
constexpr size_t kPinchSize = 104, kSwipeSize = 96;

template <class T>
T read(const uint8_t* bytes, size_t at) {
    T value;
    std::memcpy(&value, bytes + at, sizeof value);
    return value;
}

double fixed1616(const uint8_t* bytes, size_t at) { return double(read<int32_t>(bytes, at)) / 65536.0; }

// XIQueryVersion's answer: a reply (type 1) with no extra length, the version at bytes 8 and 10.
constexpr size_t kReplySize = 32;
// The raw key, button and motion events (13 to 17) and the gestures (27 to 32) as mask bits.
constexpr uint32_t kRawBits = (1u << 13) | (1u << 14) | (1u << 15) | (1u << 16) | (1u << 17);
constexpr uint32_t kGestureBitsLow = (1u << 27) | (1u << 28) | (1u << 29) | (1u << 30) | (1u << 31);
constexpr uint32_t kGestureBitsHigh = 1u << (32 - 32);

CGEventRef gestureEvent(CGEventType type, CGPoint at, CGEventFlags flags, int phase) {
    CGEventRef e = CGEventCreate(type);
    e->location = at;
    e->flags = flags;
    e->phase = phase;
    return e;
}

void touches(const CGEventRef& e, uint32_t fingers, int touchPhase) { e->touchPhases.assign(fingers, touchPhase); }

// A swipe as a trackpad's scrolling: precise deltas with the fingers' phase. The content follows the
// fingers, so the deltas come as they are, inverted from a wheel's.
CGEventRef phasedScroll(CGPoint at, CGEventFlags flags, double dx, double dy, int phase) {
    CGEventRef e = CGEventCreate(kCGEventScrollWheel);
    e->location = at;
    e->flags = flags;
    e->deltaX = dx;
    e->deltaY = dy;
    CGEventSetIntegerValueField(e, kCGScrollWheelEventIsContinuous, 1);
    CGEventSetIntegerValueField(e, kCGScrollWheelEventScrollPhase, phase);
    CGEventSetIntegerValueField(e, kVornScrollWheelEventInvertedFromDevice, 1);
    return e;
}

}  // namespace

std::optional<XIGesture> XIGesture::parse(const uint8_t* bytes, size_t size) {
    if (!bytes || size < kFixed) return std::nullopt;
    if ((bytes[0] & 0x7f) != kGenericEvent) return std::nullopt;
    const uint16_t type = read<uint16_t>(bytes, 8);
    if (type < kPinchBegin || type > kSwipeEnd) return std::nullopt;
    XIGesture g;
    g.kind = type <= kPinchBegin + 2 ? Kind::pinch : Kind::swipe;
    const int step = (type - kPinchBegin) % 3;
    g.stage = step == 0 ? Stage::begin : step == 1 ? Stage::update : Stage::end;
    // The event's own length (in 4-byte units past the first 32) must cover its fields, and the bytes
    // must hold that length; a later server may send more, which is left unread.
    const size_t needed = g.kind == Kind::pinch ? kPinchSize : kSwipeSize;
    const uint64_t declared = kFixed + uint64_t(read<uint32_t>(bytes, 4)) * 4;
    if (declared < needed || size < needed || size < declared) return std::nullopt;
    g.fingers = read<uint32_t>(bytes, 16);
    g.root = read<uint32_t>(bytes, 20);
    g.event = read<uint32_t>(bytes, 24);
    g.child = read<uint32_t>(bytes, 28);
    g.rootX = fixed1616(bytes, 36);
    g.rootY = fixed1616(bytes, 40);
    g.dx = fixed1616(bytes, 52);
    g.dy = fixed1616(bytes, 56);
    size_t mods;
    if (g.kind == Kind::pinch) {
        g.scale = fixed1616(bytes, 68);
        g.angleDelta = fixed1616(bytes, 72);
        mods = 80;
    } else {
        mods = 72;
    }
    g.modifiers = read<uint32_t>(bytes, mods + 12);  // base, latched, locked, effective
    g.cancelled = g.stage == Stage::end && (read<uint32_t>(bytes, needed - 4) & 1u);
    return g;
}

XISelection XISelection::forServer(const uint8_t* reply, size_t size) {
    XISelection s;
    if (!reply || size < kReplySize || reply[0] != 1 || read<uint32_t>(reply, 4) != 0) return s;
    const uint16_t major = read<uint16_t>(reply, 8), minor = read<uint16_t>(reply, 10);
    s.raw = major > 2 || (major == 2 && minor >= 1);
    s.gestures = major > 2 || (major == 2 && minor >= 4);
    if (s.gestures) s.mask = {kRawBits | kGestureBitsLow, kGestureBitsHigh};
    else if (s.raw) s.mask = {kRawBits};
    return s;
}

XISelection XISelection::withoutGestures() const {
    XISelection s = *this;
    s.gestures = false;
    s.mask = s.raw ? std::vector<uint32_t>{kRawBits} : std::vector<uint32_t>{};
    return s;
}

GestureTranslator::Output GestureTranslator::feed(const XIGesture& g, double pixelsPerPoint) {
    Output out;
    const double scale = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
    const CGPoint at{g.rootX / scale, g.rootY / scale};
    const CGEventFlags flags = flagsFromXModifiers(uint16_t(g.modifiers));
    const double dx = g.dx / scale, dy = g.dy / scale;
    auto swipeScroll = [&](int phase) { out.scrolls.push_back(phasedScroll(at, flags, dx, dy, phase)); };

    if (g.stage == XIGesture::Stage::begin) {
        if (active_) cancel(out, *active_, at);
        const uint32_t fingers = std::clamp<uint32_t>(g.fingers, 1, maxFingers);
        active_ = Running{g.kind, fingers, g.scale};
        auto begin = gestureEvent(kCGEventGestureBegin, at, flags, 1);
        touches(begin, fingers, NSTouchPhaseBegan);
        out.gestures.push_back(begin);
        if (g.kind == XIGesture::Kind::pinch) {
            auto magnify = gestureEvent(kCGEventGestureMagnify, at, flags, 1);
            CGEventSetDoubleValueField(magnify, kVornGestureMagnification, 0);
            out.gestures.push_back(magnify);
        } else {
            auto swipe = gestureEvent(kCGEventGestureSwipe, at, flags, 1);
            swipe->deltaX = dx;
            swipe->deltaY = dy;
            touches(swipe, fingers, NSTouchPhaseBegan);
            out.gestures.push_back(swipe);
            swipeScroll(1);
        }
        return out;
    }
    // An update or end belongs to the gesture begun; one of no such gesture is left out.
    if (!active_ || active_->kind != g.kind) return out;
    Running& running = *active_;
    const bool ending = g.stage == XIGesture::Stage::end;
    const int phase = ending ? (g.cancelled ? 16 : 8) : 4;
    if (g.kind == XIGesture::Kind::pinch) {
        auto magnify = gestureEvent(kCGEventGestureMagnify, at, flags, phase);
        CGEventSetDoubleValueField(magnify, kVornGestureMagnification, g.scale - running.scale);
        running.scale = g.scale;
        out.gestures.push_back(magnify);
        if (g.angleDelta != 0) {
            auto rotate = gestureEvent(kCGEventGestureRotate, at, flags, phase);
            CGEventSetDoubleValueField(rotate, kVornGestureRotation, -g.angleDelta);
            out.gestures.push_back(rotate);
        }
    } else {
        auto swipe = gestureEvent(kCGEventGestureSwipe, at, flags, phase);
        swipe->deltaX = dx;
        swipe->deltaY = dy;
        touches(swipe, running.fingers,
                ending ? (g.cancelled ? NSTouchPhaseCancelled : NSTouchPhaseEnded) : NSTouchPhaseMoved);
        out.gestures.push_back(swipe);
        swipeScroll(phase);
    }
    if (ending) {
        auto endEvent = gestureEvent(kCGEventGestureEnd, at, flags, phase);
        touches(endEvent, running.fingers, g.cancelled ? NSTouchPhaseCancelled : NSTouchPhaseEnded);
        out.gestures.push_back(endEvent);
        active_.reset();
    }
    return out;
}

// A gesture cut short by the next one's begin: its end, cancelled, so nothing waits for it.
void GestureTranslator::cancel(Output& out, const Running& running, CGPoint at) {
    constexpr int cancelled = 16;
    if (running.kind == XIGesture::Kind::swipe) {
        auto swipe = gestureEvent(kCGEventGestureSwipe, at, 0, cancelled);
        touches(swipe, running.fingers, NSTouchPhaseCancelled);
        out.gestures.push_back(swipe);
        out.scrolls.push_back(phasedScroll(at, 0, 0, 0, cancelled));
    } else {
        auto magnify = gestureEvent(kCGEventGestureMagnify, at, 0, cancelled);
        CGEventSetDoubleValueField(magnify, kVornGestureMagnification, 0);
        out.gestures.push_back(magnify);
    }
    auto endEvent = gestureEvent(kCGEventGestureEnd, at, 0, cancelled);
    touches(endEvent, running.fingers, NSTouchPhaseCancelled);
    out.gestures.push_back(endEvent);
    active_.reset();
}

}  // namespace vorn::x11
