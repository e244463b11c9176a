#pragma once
// Shared pieces of the session-client and remote-session tests: a private HOME (the application's
// sessions folder, log and user defaults live under it), a real-clock main loop the tests turn while
// they wait, real holders started under that HOME, and the fake ssh and tailscale programs.
#include <poll.h>

#include <string>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/base/Log.h"
#include "e2e/HolderHarness.h"
#include "support/TestSupport.h"

namespace vorn::test {

inline std::string remoteFixture(const std::string& name) {
    return std::string(VORN_FIXTURES_DIR) + "/remote/" + name;
}
inline std::string vendorFixture(const std::string& name) {
    return std::string(VORN_FIXTURES_DIR) + "/quon-zire/vendors/" + name;
}

// A private HOME with its own log and user defaults, and a main loop with the real clock.
class AppHome {
public:
    explicit AppHome(const std::string& prefix = "vorn-ag")
        : dir_(prefix), home_("HOME", dir_.path()), sessionsEnv_("VORN_SESSIONS_DIR", std::nullopt) {
        Log::resetForTesting();
        UserDefaults::resetStandard();
        RunLoop::setMain(&loop_);
        Paths::makeDirectories(sessions(), 0700);
    }
    ~AppHome() {
        loop_.drain();
        RunLoop::setMain(nullptr);
        Log::resetForTesting();
        UserDefaults::resetStandard();
    }
    const std::string& path() const { return dir_.path(); }
    std::string operator/(const std::string& name) const { return dir_ / name; }
    std::string sessions() const { return dir_.path() + "/Library/Application Support/Vorn/sessions"; }
    RunLoop& loop() { return loop_; }
    std::string log() const { return readWholeFile(Log::url()).value_or(""); }
    size_t count(const std::string& text) const {
        std::string all = log();
        size_t n = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
        return n;
    }
    // Turns the loop until `condition` holds or `seconds` pass.
    bool until(const std::function<bool()>& condition, double seconds = 10) {
        return eventually(condition, seconds, [this] { loop_.runOnce(0.01); });
    }

private:
    TempDir dir_;
    ScopedEnv home_;
    ScopedEnv sessionsEnv_;
    RunLoop loop_;
};

// A real holder whose files are in `home`'s sessions folder.
inline std::unique_ptr<HolderProcess> startHolder(const AppHome& home, const std::string& id,
                                                  const std::vector<std::string>& args) {
    std::vector<std::string> all = {"--id", id};
    all.insert(all.end(), args.begin(), args.end());
    auto holder = std::make_unique<HolderProcess>(home.sessions(), id, all);
    eventually([&] { return Paths::exists(holder->path("sock")) && holder->record().is_object(); }, 10,
               [] { ::poll(nullptr, 0, 10); });
    return holder;
}

}  // namespace vorn::test

namespace vorn::test {

// The fake tailscale of tests/fixtures/remote: this machine answers `ip -4` with `ip`, and whois
// answers for each address from a file.
class FakeTailscale {
public:
    explicit FakeTailscale(const std::string& ip = "100.64.0.1")
        : program_("VORN_TAILSCALE", remoteFixture("tailscale")), dir_("vorn-ts"),
          dirEnv_("FAKE_TAILSCALE_DIR", dir_.path()), ip_("FAKE_TAILSCALE_IP", ip) {}
    void whois(const std::string& address, const std::string& login, const std::string& node = "studio") {
        nlohmann::json answer = {{"UserProfile", {{"LoginName", login}}}, {"Node", {{"ComputedName", node}}}};
        writeFileAtomically(dir_ / ("whois-" + address + ".json"), answer.dump());
    }
    void hang() { writeFileAtomically(dir_ / "hang", ""); }

private:
    ScopedEnv program_;
    TempDir dir_;
    ScopedEnv dirEnv_;
    ScopedEnv ip_;
};

}  // namespace vorn::test
