#pragma once
// The desktop's session bus (D-Bus, through GDBus) without ever waiting on the main thread. GLib's
// main context runs on a thread of its own ("vorn.bus"); a call is made there and its answer (or its
// failure, or the end of its one total deadline, whichever comes first) comes back to the main loop
// as a posted job. The bus is the one DBUS_SESSION_BUS_ADDRESS names at the time of the call; a
// connection is made once per address and made again after it closed.
//
// The system bus (DBUS_SYSTEM_BUS_ADDRESS, else the standard socket) is reached the same way, on a
// connection of its own, for the services of the machine rather than of the desktop (logind).
//
// Values cross in GLib's own GVariant: the caller builds the parameters (a floating reference is
// taken over) and reads the reply inside `done`, which owns it for the call's length only.
#include <functional>
#include <memory>
#include <string>

typedef struct _GVariant GVariant;

namespace vorn {

namespace SessionBus {

struct Message {
    std::string sender;
    std::string destination;
    std::string path;
    std::string interface;
    std::string member;
    enum class Kind { call, reply, error, signal } kind = Kind::call;
    uint32_t serial = 0;
    uint32_t replySerial = 0;  // replies and errors: the serial of the call answered
    GVariant* body = nullptr;  // may be null; valid inside the handler only
};

enum class Bus { session, system };

// The answer of a call: `reply` is the tuple of out arguments, or null with `error` saying why.
using Done = std::function<void(GVariant* reply, const std::string& error)>;

// Calls `method` of `interface` on the object `path` of `destination`. `done` runs on the main loop
// exactly once.
void call(const std::string& destination, const std::string& path, const std::string& interface,
          const std::string& method, GVariant* parameters, double timeoutSeconds, Done done);
void call(Bus bus, const std::string& destination, const std::string& path, const std::string& interface,
          const std::string& method, GVariant* parameters, double timeoutSeconds, Done done);

// Subscribes to the signals of `interface` (any member when empty) sent to the object `path` (any
// when empty); `heard` runs on the main loop for each. The returned handle ends the subscription
// when dropped. `ready` runs once the subscription is in place on the bus (or failed, with why).
class Subscription;
std::shared_ptr<Subscription> subscribe(const std::string& interface, const std::string& path,
                                        std::function<void(const Message&)> heard,
                                        std::function<void(const std::string& error)> ready);
// The same on `bus`, heard only from `sender` (a well-known name stands for whoever owns it): on the
// system bus anyone may send a signal, and only the service's own are news.
std::shared_ptr<Subscription> subscribe(Bus bus, const std::string& sender, const std::string& interface,
                                        const std::string& path, std::function<void(const Message&)> heard,
                                        std::function<void(const std::string& error)> ready);

// Watches every message that matches one of `rules` (the bus's match-rule texts), on a connection of
// its own that becomes a monitor of the bus. `heard` runs on the main loop for each message; `ready`
// once the bus accepted the monitor (empty error) or refused it. Dropping the handle ends it.
std::shared_ptr<Subscription> monitor(const std::vector<std::string>& rules,
                                      std::function<void(const Message&)> heard,
                                      std::function<void(const std::string& error)> ready);

// The unique name of this process's connection to the bus (":1.42"), empty before the first call.
std::string uniqueName();

}  // namespace SessionBus
}  // namespace vorn
