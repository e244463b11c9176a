// Secure input on the X11 desk. On the Mac a password field turns secure event input on, and the
// window server disables every active event tap and tells it so (kCGEventTapDisabledByUserInput).
// On X the counterpart is another program holding the keyboard grab (a screen locker, a password
// prompt): the server then gives no key to anybody else, so the hot keys and the leader's keyboard
// tap stop by themselves. X sends no notice of another client's grab. The hints are the focus leaving
// with mode Grab (on the root or the focused window) and the tap router's own keyboard grab refused;
// a grab tried on the router's connection, off the main loop, then tells (AlreadyGrabbed or Frozen:
// another program holds the keyboard; Success: let go at once). While it lasts the active taps are
// told as on the Mac, and it is asked again every 2 s and when the focus comes back with mode Ungrab.
#include "Platform/log/SystemLog.h"
#include "Platform/x11/X11Desk.h"

namespace vorn {

namespace {
constexpr double kAfterGrab = 0.3;     // a hot key's own grab, press to release, is over by then
constexpr double kWhileHeld = 2.0;     // asked again this often while another program holds it
constexpr double kAfterUngrab = 0.05;
}  // namespace

void X11Desk::keyboardGrabHint(const xcb_generic_event_t* event) {
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_FOCUS_IN && type != XCB_FOCUS_OUT) return;
    const auto* e = reinterpret_cast<const xcb_focus_in_event_t*>(event);
    if (e->mode == XCB_NOTIFY_MODE_GRAB) askKeyboard(kAfterGrab);
    else if (e->mode == XCB_NOTIFY_MODE_UNGRAB && keyboardElsewhere_) askKeyboard(kAfterUngrab);
}

void X11Desk::askKeyboard(double after) {
    if (!tapRouter_ || stopped_) return;
    if (keyboardProbeTimer_) main_.cancel(keyboardProbeTimer_);
    std::weak_ptr<X11Desk> weak = weak_from_this();
    keyboardProbeTimer_ = main_.after(after, [weak] {
        auto desk = weak.lock();
        if (!desk || desk->stopped_ || !desk->tapRouter_) return;
        desk->keyboardProbeTimer_ = 0;
        // The program's own grabs are no other program's: a hot key's chord still held (asked again
        // once it is let go), or one of its own windows holding the keys (a menu open: its end is a
        // hint again).
        bool chordHeld;
        {
            std::lock_guard lock(desk->inputMutex_);
            chordHeld = !desk->chordKeysDown_.empty();
        }
        if (chordHeld) return desk->askKeyboard(kAfterGrab);
        if (!desk->keyboardElsewhere_ && desk->own_.ownsInput && desk->own_.ownsInput(true)) return;
        desk->tapRouter_->probeKeyboard([weak](bool elsewhere) {
            if (auto d = weak.lock()) d->main_.post([weak, elsewhere] {
                    if (auto again = weak.lock()) again->keyboardAnswer(elsewhere);
                });
        });
    });
}

void X11Desk::keyboardAnswer(bool elsewhere) {
    if (stopped_) return;
    if (elsewhere) askKeyboard(kWhileHeld);
    if (elsewhere == keyboardElsewhere_) return;
    keyboardElsewhere_ = elsewhere;
    if (!elsewhere) {
        SystemLog::info("secure input: the keyboard is free again; hot keys and key taps are back");
        return;
    }
    SystemLog::info("secure input: another program holds the keyboard; hot keys and key taps wait until it lets go");
    // As the Mac's window server does: every active tap is disabled and told so; a tap enables itself
    // again, and hears keys once the keyboard is free.
    for (auto& tap : validTaps()) {
        if (tap->listenOnly || !tap->enabled) continue;
        tap->enabled = false;
        CGEventRef notice = CGEventCreate(kCGEventTapDisabledByUserInput);
        tap->source->deliver([tap, notice] {
            if (tap->valid) tap->callback(tap.get(), notice->type, notice, tap->userInfo);
        });
    }
    tapRouter_->refresh();
}

}  // namespace vorn
