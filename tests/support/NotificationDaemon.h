#pragma once
// A notification daemon of the test's own on its private bus: it owns org.freedesktop.Notifications,
// numbers what it is sent from 41, answers the capability and server questions notify-send asks, and
// records every call (CloseNotification among them).
#include <sys/wait.h>

#include <atomic>
#include <string>

#include "support/BusStub.h"
#include "support/PrivateSessionBus.h"

namespace vorn::test {

inline const char* notificationsInterface = R"(<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
</interface></node>)";

class NotificationDaemon : public BusStub {
public:
    explicit NotificationDaemon(const std::string& address)
        : BusStub(address, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", notificationsInterface,
                  [this](const Call& call, GVariant*) -> GVariant* {
                      if (call.member == "Notify") return g_variant_new("(u)", next_++);
                      if (call.member == "GetCapabilities") {
                          const char* none[] = {nullptr};
                          return g_variant_new("(^as)", none);
                      }
                      if (call.member == "GetServerInformation")
                          return g_variant_new("(ssss)", "stub", "vorn", "1", "1.2");
                      return nullptr;
                  }) {}

    // The ids the daemon was asked to close.
    std::vector<uint32_t> closes() const {
        std::vector<uint32_t> ids;
        for (const auto& c : calls())
            if (c.member == "CloseNotification") ids.push_back(uint32_t(std::stoul(c.arguments.substr(1))));
        return ids;
    }

private:
    std::atomic<uint32_t> next_{41};
};

// notify-send on the bus at `address`, with `args`; waits (turning `turn`) until it ended.
inline bool notifySend(const std::string& address, const std::vector<std::string>& args,
                       const std::function<void()>& turn) {
    std::vector<std::string> argv{"notify-send"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t pid = startQuietly(argv, {"DBUS_SESSION_BUS_ADDRESS=" + address});
    if (pid <= 0) return false;
    int status = 0;
    return eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 15, turn);
}

// A Notify call made straight with gdbus, as a client that does not first look for a daemon does
// (notify-send gives up before sending when no daemon owns the name); waits until it ended.
inline bool gdbusNotify(const std::string& address, const std::string& app, const std::string& summary,
                        const std::string& body, const std::function<void()>& turn) {
    pid_t pid = startQuietly({"gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
                              "/org/freedesktop/Notifications", "--method", "org.freedesktop.Notifications.Notify", app,
                              "uint32 0", "''", summary, body, "@as []", "@a{sv} {}", "int32 5000"},
                             {"DBUS_SESSION_BUS_ADDRESS=" + address});
    if (pid <= 0) return false;
    int status = 0;
    return eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, 15, turn);
}

}  // namespace vorn::test
