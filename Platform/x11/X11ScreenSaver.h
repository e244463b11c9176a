#pragma once
// The screen saver of an X display: the server's MIT-SCREEN-SAVER extension tells every client that
// asks when the saver comes on and goes off (whatever started it: the idle timer, `xset s activate`, a
// locker that blanks the screen). Only a change of state is news: the saver cycling its picture keeps
// it on.
#include <xcb/xcb.h>

#include <functional>

#include "Platform/x11/X11Connection.h"

namespace vorn::x11 {

class X11ScreenSaver {
public:
    // `changed` hears each change, on the thread that hands the events in.
    X11ScreenSaver(X11Connection& x, std::function<void(bool on)> changed) : x_(x), changed_(std::move(changed)) {}

    // Asks for the saver's notices on the root; a server without the extension sends none.
    void watch();
    // Whether `event` is one of the saver's notices (taken, then: it is nobody else's).
    bool handle(const xcb_generic_event_t* event);
    bool on() const { return on_; }

private:
    X11Connection& x_;
    std::function<void(bool on)> changed_;
    uint8_t firstEvent_ = 0;  // 0: the server has no such extension
    bool on_ = false;
};

}  // namespace vorn::x11
