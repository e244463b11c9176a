#pragma once
// The login session as the machine's login manager (systemd-logind, on the system bus) tells it: the
// session locked and unlocked (its Lock and Unlock requests, and the LockedHint a locker sets), and
// the machine about to sleep and woken (PrepareForSleep). Everything comes to the main loop; nothing
// waits on the bus. Where there is no system bus, no logind or no session of this process, it says
// so once in the log and reports nothing: it never makes up a state.
#include <functional>
#include <memory>
#include <string>

namespace vorn {

namespace SessionBus {
class Subscription;
}

class LoginSession : public std::enable_shared_from_this<LoginSession> {
public:
    struct Handlers {
        std::function<void(bool locked)> locked;    // a change of the session's lock
        std::function<void(bool asleep)> sleeping;  // true before the machine sleeps, false once it woke
    };
    // Starts following the session of this process (XDG_SESSION_ID when set, else the one logind
    // knows the process by). Dropping the handle ends it.
    static std::shared_ptr<LoginSession> follow(Handlers handlers);
    ~LoginSession();

    bool locked() const { return locked_; }
    bool asleep() const { return asleep_; }
    // Why lock or sleep are not followed (empty while both are, or before logind answered).
    const std::string& unavailable() const { return unavailable_; }

private:
    explicit LoginSession(Handlers handlers) : handlers_(std::move(handlers)) {}
    void start();
    void findSession();
    void followSession(const std::string& path);
    void setLocked(bool locked);
    void setAsleep(bool asleep);
    void giveUp(const std::string& why);

    Handlers handlers_;
    bool locked_ = false;
    bool asleep_ = false;
    std::string unavailable_;
    std::shared_ptr<SessionBus::Subscription> manager_, session_, properties_;
};

}  // namespace vorn
