// libFuzzer target for the touchpad's gesture events (XInput 2.4 pinches and swipes as libxcb hands
// them, in any order and any shape a server or a client's sent event could give): each event is
// read or refused and turned into at most a handful of the desk's gesture events, never a crash, and
// never more touches than a hand has. The input is a run of events, each a length byte then its bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "Platform/x11/XIGestures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vorn;
    (void)x11::XISelection::forServer(data, size);
    x11::GestureTranslator translator;
    size_t at = 0;
    while (at < size) {
        const size_t length = data[at++];
        const size_t take = length < size - at ? length : size - at;
        auto gesture = x11::XIGesture::parse(data + at, take);
        at += take;
        if (!gesture) continue;
        const auto out = translator.feed(*gesture, 1 + (data[0] & 3));
        if (out.gestures.size() > 6 || out.scrolls.size() > 2) __builtin_trap();
        for (const auto& e : out.gestures) {
            if (e->type != kCGEventGestureBegin && e->type != kCGEventGestureEnd && e->type != kCGEventGestureMagnify &&
                e->type != kCGEventGestureRotate && e->type != kCGEventGestureSwipe)
                __builtin_trap();
            if (e->touchPhases.size() > x11::GestureTranslator::maxFingers) __builtin_trap();
            if (!std::isfinite(e->location.x) || !std::isfinite(e->location.y)) __builtin_trap();
        }
        if (gesture->stage == x11::XIGesture::Stage::begin && !translator.active()) __builtin_trap();
    }
    return 0;
}
