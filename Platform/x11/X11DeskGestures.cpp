// Touchpad gestures on the X11 desk: the pinches and swipes the server sends the root (XInput 2.4,
// selected in listenToRawInput) reach the taps that want them, then either the program's own window
// the gesture began over or, over another program's window, the kit's global monitors: where the
// Mac's trackpad gestures go.
#include <xcb/xinput.h>

#include "Platform/desk/EventTap.h"
#include "Platform/x11/X11Desk.h"

namespace vorn {

void X11Desk::gestureInput(const xcb_ge_generic_event_t& e) {
    // libxcb gave the event its 32 bytes, the full sequence number and the rest of its length.
    const size_t size = 36 + size_t(e.length) * 4;
    auto gesture = x11::XIGesture::parse(reinterpret_cast<const uint8_t*>(&e), size);
    if (!gesture) return;
    if (gesture->stage == x11::XIGesture::Stage::begin) gestureOnOwn_ = own_.ownsInput && own_.ownsInput(false);
    const auto out = gestures_.feed(*gesture, pixels_.scale);
    // The server has delivered them already: every tap that wants them hears them, none swallows them.
    for (const CGEventRef& event : out.gestures)
        for (auto& tap : validTaps())
            if (tap->enabled && (tap->mask & CGEventMaskBit(event->type)))
                tap->source->deliver([tap, copy = CGEventCreateCopy(event), type = event->type] {
                    if (tap->valid) tap->callback(tap.get(), type, copy, tap->userInfo);
                });
    if (gestureOnOwn_) {
        if (own_.touchpad) {
            for (const CGEventRef& event : out.gestures) own_.touchpad(event);
            for (const CGEventRef& event : out.scrolls) own_.touchpad(event);
        }
        return;
    }
    std::function<void(const CGEventRef&)> sink;
    {
        std::lock_guard lock(sinkMutex_);
        sink = foreignSink_;
    }
    if (sink)
        for (const CGEventRef& event : out.gestures) main_.post([sink, event] { sink(event); });
}

}  // namespace vorn
