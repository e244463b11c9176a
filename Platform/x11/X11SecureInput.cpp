// Following another program's keyboard grab for the X11 desk.
#include "Platform/x11/X11SecureInput.h"

#include "Platform/log/SystemLog.h"

namespace vorn::x11 {

namespace {
constexpr double kAfterGrab = 0.3;     // a hot key's own grab, press to release, is over by then
constexpr double kWhileHeld = 2.0;     // asked again this often while another program holds it
constexpr double kAfterUngrab = 0.05;
}  // namespace

void X11SecureInput::start(X11TapRouter* router, std::weak_ptr<void> owner) {
    router_ = router;
    owner_ = std::move(owner);
}

void X11SecureInput::stop() {
    stopped_ = true;
    if (timer_) main_.cancel(timer_);
    timer_ = 0;
}

void X11SecureInput::hint(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT) return;
    const auto* e = reinterpret_cast<const xcb_focus_in_event_t*>(event);
    if (e->mode == XCB_NOTIFY_MODE_GRAB) ask(kAfterGrab);
    else if (e->mode == XCB_NOTIFY_MODE_UNGRAB && elsewhere_) ask(kAfterUngrab);
}

void X11SecureInput::ask(double after) {
    if (!router_ || stopped_) return;
    if (timer_) main_.cancel(timer_);
    timer_ = main_.after(after, [this, owner = owner_] {
        auto held = owner.lock();
        if (!held || stopped_ || !router_) return;
        timer_ = 0;
        // The program's own grabs are no other program's: a hot key's chord still held (asked again
        // once it is let go), or one of its own windows holding the keys (a menu open: its end is a
        // hint again).
        if (hooks_.chordHeld && hooks_.chordHeld()) return ask(kAfterGrab);
        if (!elsewhere_ && hooks_.ownsKeys && hooks_.ownsKeys()) return;
        router_->probeKeyboard([this, owner](bool elsewhere) {
            if (auto alive = owner.lock()) main_.post([this, owner, elsewhere] {
                    if (auto again = owner.lock()) answer(elsewhere);
                });
        });
    });
}

void X11SecureInput::answer(bool elsewhere) {
    if (stopped_) return;
    if (elsewhere) ask(kWhileHeld);
    if (elsewhere == elsewhere_) return;
    elsewhere_ = elsewhere;
    if (elsewhere) SystemLog::info("secure input: another program holds the keyboard; hot keys and key taps wait until it lets go");
    else SystemLog::info("secure input: the keyboard is free again; hot keys and key taps are back");
    if (hooks_.changed) hooks_.changed(elsewhere);
}

}  // namespace vorn::x11
