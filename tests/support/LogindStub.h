#pragma once
// A stand-in login manager on a test's private bus (which the test names the system bus): it owns
// org.freedesktop.login1, answers the session look-ups with session "c7" (or refuses them), serves
// that session's LockedHint and sends the manager's and the session's signals when told.
#include <atomic>
#include <memory>
#include <string>

#include "support/BusStub.h"

namespace vorn::test {

class LogindStub {
public:
    static constexpr const char* kSessionPath = "/org/freedesktop/login1/session/c7";

    // `knowsSession`: false answers every look-up that the process is in no session, as logind does.
    explicit LogindStub(const std::string& address, bool knowsSession = true) {
        stub_ = std::make_unique<BusStub>(
            address, "org.freedesktop.login1",
            std::vector<BusStub::Object>{{"/org/freedesktop/login1", kManager}, {kSessionPath, kSession}},
            [](const BusStub::Call&, GVariant*) -> GVariant* { return g_variant_new("(o)", kSessionPath); },
            [this](const std::string& path, const std::string& name) -> GVariant* {
                if (path != kSessionPath || name != "LockedHint") return nullptr;
                ++hintReads;
                return g_variant_new_boolean(lockedHint);
            });
        if (!knowsSession)
            stub_->refuseWith("org.freedesktop.login1.NoSessionForPID", "PID does not belong to any known session");
    }
    bool owned() const { return stub_->owned(); }
    std::vector<BusStub::Call> calls() const { return stub_->calls(); }

    void sleep(bool sleeping) {
        stub_->emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                    g_variant_new("(b)", gboolean(sleeping)));
    }
    // "Lock" or "Unlock", to the session at `path`.
    void session(const std::string& member, const std::string& path = kSessionPath) {
        stub_->emit(path, "org.freedesktop.login1.Session", member, g_variant_new("()"));
    }
    // The locker set the hint: said with its value, or only as changed (the value read again).
    void hint(bool locked, bool withValue = true) {
        lockedHint = locked;
        GVariantBuilder changed, invalidated;
        g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_init(&invalidated, G_VARIANT_TYPE("as"));
        if (withValue) g_variant_builder_add(&changed, "{sv}", "LockedHint", g_variant_new_boolean(locked));
        else g_variant_builder_add(&invalidated, "s", "LockedHint");
        stub_->emit(kSessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                    g_variant_new("(sa{sv}as)", "org.freedesktop.login1.Session", &changed, &invalidated));
    }

    std::atomic<bool> lockedHint{false};
    // How often the hint was read: a reader that asked it follows the session's signals by then.
    std::atomic<int> hintReads{0};

private:
    static constexpr const char* kManager = R"(<node><interface name="org.freedesktop.login1.Manager">
  <method name="GetSession"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
  <method name="GetSessionByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
  <signal name="PrepareForSleep"><arg type="b"/></signal>
</interface></node>)";
    static constexpr const char* kSession = R"(<node><interface name="org.freedesktop.login1.Session">
  <property name="LockedHint" type="b" access="read"/>
  <signal name="Lock"/><signal name="Unlock"/>
</interface></node>)";

    std::unique_ptr<BusStub> stub_;
};

}  // namespace vorn::test
