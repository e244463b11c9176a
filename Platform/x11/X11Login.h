#pragma once
// The login session's lock and the machine's sleep, for the X11 desk. X itself knows neither: the
// login manager (logind) does, and tells it on the system bus.
#include <atomic>
#include <functional>
#include <memory>

namespace vorn {
class LoginSession;
}

namespace vorn::x11 {

class X11Login {
public:
    struct Notices {
        std::function<void(bool locked)> locked;    // a change of the session's lock
        std::function<void(bool asleep)> sleeping;  // true before the machine sleeps, false once it woke
    };
    ~X11Login() { stop(); }

    // Starts following the session; `locked()` follows it before the notice is told.
    void follow(Notices notices);
    // Lets go of the session: no notice after this.
    void stop();
    bool locked() const { return *locked_; }

private:
    std::shared_ptr<LoginSession> session_;
    std::shared_ptr<std::atomic<bool>> locked_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace vorn::x11
