// Following the login session for the X11 desk: its news become the notices the desk posts.
#include "Platform/x11/X11Login.h"

#include "Platform/bus/LoginSession.h"

namespace vorn::x11 {

void X11Login::follow(Notices notices) {
    LoginSession::Handlers handlers;
    handlers.locked = [state = locked_, told = std::move(notices.locked)](bool locked) {
        *state = locked;
        if (told) told(locked);
    };
    handlers.sleeping = std::move(notices.sleeping);
    session_ = LoginSession::follow(std::move(handlers));
}

void X11Login::stop() { session_.reset(); }

}  // namespace vorn::x11
