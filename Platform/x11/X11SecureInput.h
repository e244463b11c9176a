#pragma once
// Secure input on an X display. On the Mac a password field turns secure event input on, and the
// window server disables every active event tap and tells it so (kCGEventTapDisabledByUserInput).
// On X the counterpart is another program holding the keyboard grab (a screen locker, a password
// prompt): the server then gives no key to anybody else, so the hot keys and the leader's keyboard
// tap stop by themselves. X sends no notice of another client's grab. The hints are the focus leaving
// with mode Grab (on the root or the focused window) and the tap router's own keyboard grab refused;
// a grab tried on the router's connection, off the main loop, then tells (AlreadyGrabbed or Frozen:
// another program holds the keyboard; Success: let go at once). While it lasts it is asked again
// every 2 s and when the focus comes back with mode Ungrab. Main loop only, but for `elsewhere()`.
#include <xcb/xcb.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/core/RunLoop.h"
#include "Platform/x11/X11TapRouter.h"

namespace vorn::x11 {

class X11SecureInput {
public:
    struct Hooks {
        std::function<bool()> chordHeld;  // a hot key's chord is still held: the program's own grab
        std::function<bool()> ownsKeys;   // one of the program's own windows holds the keys (a menu open)
        std::function<void(bool elsewhere)> changed;
    };
    X11SecureInput(RunLoop& main, Hooks hooks) : main_(main), hooks_(std::move(hooks)) {}
    ~X11SecureInput() { stop(); }
    X11SecureInput(const X11SecureInput&) = delete;
    X11SecureInput& operator=(const X11SecureInput&) = delete;

    // Asks through `router` from now on (none: never asked); `owner` keeps this alive, so an answer
    // that comes after it ended is dropped.
    void start(X11TapRouter* router, std::weak_ptr<void> owner);
    // No more questions.
    void stop();
    // Every event the display sends: the focus moving with a grab is a hint.
    void hint(const xcb_generic_event_t* event);
    // Asks after `after` seconds (a question already due is replaced).
    void ask(double after);
    // Whether another program holds the keyboard now; any thread.
    bool elsewhere() const { return elsewhere_; }

private:
    void answer(bool elsewhere);

    RunLoop& main_;
    Hooks hooks_;
    X11TapRouter* router_ = nullptr;
    std::weak_ptr<void> owner_;
    uint64_t timer_ = 0;
    bool stopped_ = false;
    std::atomic<bool> elsewhere_{false};
};

}  // namespace vorn::x11
