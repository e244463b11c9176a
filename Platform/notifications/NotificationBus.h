#pragma once
// The desktop's notifications as they pass on the session bus, whatever daemon shows them: the
// `Notify` calls to org.freedesktop.Notifications (with the id the daemon answers), the
// `CloseNotification` calls and the daemon's `NotificationClosed` signals, watched through the bus's
// monitoring interface (BecomeMonitor) on a connection of its own. Everything heard comes to the
// main loop; the watch never waits there. Dropping the object ends the watch.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace vorn {

namespace SessionBus {
class Subscription;
struct Message;
}  // namespace SessionBus

class NotificationBus : public std::enable_shared_from_this<NotificationBus> {
public:
    struct Posted {
        // "notification-<id>" with the daemon's id; "notification-<sender>-<serial>" when no daemon
        // answered with one (then it cannot be closed).
        std::string key;
        std::optional<uint32_t> id;
        std::string app;
        std::string summary;
        std::string body;
        uint32_t replaces = 0;
    };
    struct Handlers {
        std::function<void(const Posted&)> posted;
        std::function<void(uint32_t id)> closed;  // closed by its sender, the user or the daemon
        // Once: empty when watching, else why not (no bus, the bus refused a monitor).
        std::function<void(const std::string& error)> ready;
    };

    static std::shared_ptr<NotificationBus> watch(Handlers handlers);
    ~NotificationBus();

    // Asks the daemon to close notification `id` (the banner's own close); the answer is not awaited
    // beyond its deadline, and a failure is only logged.
    static void close(uint32_t id);

    // How many Notify calls wait for their answer (bounded: the oldest are dropped).
    std::size_t waiting() const { return waiting_.size(); }

private:
    explicit NotificationBus(Handlers handlers);
    void heard(const SessionBus::Message& message);

    Handlers handlers_;
    std::shared_ptr<SessionBus::Subscription> monitor_;
    // Notify calls seen, by (sender, serial), waiting for the daemon's answer.
    std::map<std::pair<std::string, uint32_t>, Posted> waiting_;
};

}  // namespace vorn
