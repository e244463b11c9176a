#pragma once
// vorn started with a temporary home, driven over its desk-driver socket and its control socket,
// stopped with SIGTERM when the guard goes (also when an assertion ends the test early), and killed
// with its whole process group when it does not end in time.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Platform/files/AtomicFile.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"

extern char** environ;

namespace vorn {

class RunningVorn {
public:
    explicit RunningVorn(const std::string& home, std::string bin = std::string(VORN_BIN_DIR) + "/vorn",
                         std::vector<std::string> args = {})
        : home_(home) {
        std::vector<char*> argv{bin.data()};
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // Its own process group, so that what it started with it can be ended with it.
        posix_spawnattr_t attributes;
        ::posix_spawnattr_init(&attributes);
        ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        ::posix_spawnattr_setpgroup(&attributes, 0);
        ok_ = posix_spawn(&pid_, bin.c_str(), nullptr, &attributes, argv.data(), environ) == 0;
        ::posix_spawnattr_destroy(&attributes);
    }
    ~RunningVorn() { stop(); }
    RunningVorn(const RunningVorn&) = delete;
    RunningVorn& operator=(const RunningVorn&) = delete;

    bool ok() const { return ok_; }
    // SIGTERM, as a user quits; SIGKILL for the process group when it has not ended in `seconds`
    // (scaled). Its exit status (128 + signal when a signal ended it), nothing when it was not running.
    std::optional<int> stop(double seconds = 20) {
        if (!ok_) return std::nullopt;
        ::kill(pid_, SIGTERM);
        if (!waitForExit(seconds)) {
            ::kill(-pid_, SIGKILL);
            reap(0);
        }
        ok_ = false;
        return status_;
    }
    // SIGKILL, as a crash or a power cut would end it: nothing runs at quit.
    void killHard() {
        if (!ok_) return;
        ::kill(-pid_, SIGKILL);
        reap(0);
        ok_ = false;
    }
    // Waits for the program to end on its own; true when it did within `seconds` (scaled).
    bool waitForExit(double seconds) {
        if (!ok_) return true;
        if (test::eventually([&] { return reap(WNOHANG); }, seconds, [] { ::usleep(20000); })) {
            ok_ = false;
            return true;
        }
        return false;
    }
    // How it ended, once it has: the exit code, or 128 plus the signal.
    std::optional<int> exitStatus() const { return status_; }
    pid_t pid() const { return pid_; }
    std::string log() const { return readWholeFile(home_ + "/Library/Logs/Vorn/vorn.log").value_or(""); }
    std::string socket() const { return home_ + "/Library/Application Support/Vorn/desk.sock"; }
    std::string controlSocket() const { return home_ + "/Library/Application Support/Vorn/vorn.sock"; }

    // One request over a fresh connection to the desk driver; the answer line parsed.
    nlohmann::json ask(const nlohmann::json& request) const {
        return nlohmann::json::parse(test::askUnixLine(socket(), request.dump()), nullptr, false);
    }
    // One control command, asked again while the desk answers that it was too busy to run it; the
    // reply object ({"ok", "code", "data"}), or null when nothing readable came back.
    nlohmann::json control(const std::string& cmd, const std::vector<std::string>& args = {}, double seconds = 20) const {
        return nlohmann::json::parse(
            test::askUntilRun(controlSocket(), nlohmann::json{{"cmd", cmd}, {"args", args}}.dump(), seconds), nullptr,
            false);
    }

    // Clicks the text that `pick` chooses in the window whose title starts with `titlePrefix`, where
    // it lies now (a new tile may still be moving into place), until the driver marks it as the one
    // the keys typed go to ("focused"); false when it was not so within `seconds` (scaled). A click
    // the desk has not handled yet is given a second (scaled) before the next, so a slow desk is not
    // flooded with clicks that would select words.
    bool focusText(const std::string& titlePrefix, const std::function<bool(const nlohmann::json&)>& pick,
                   double seconds = 20) const {
        std::optional<std::chrono::steady_clock::time_point> clicked;
        return test::eventually(
            [&] {
                for (const auto& w : ask({{"cmd", "texts"}}).value("windows", nlohmann::json::array())) {
                    if (w.value("title", "").rfind(titlePrefix, 0) != 0) continue;
                    for (const auto& t : w.value("texts", nlohmann::json::array())) {
                        if (!t.contains("frame") || !pick(t)) continue;
                        if (t.value("focused", false)) return true;
                        const auto now = std::chrono::steady_clock::now();
                        if (clicked && now - *clicked < std::chrono::duration<double>(test::timeScale())) return false;
                        const nlohmann::json& f = t["frame"];
                        ask({{"cmd", "click"},
                             {"at", {f[0].get<double>() + f[2].get<double>() / 2, f[1].get<double>() + f[3].get<double>() / 2}}});
                        clicked = now;
                        return false;
                    }
                }
                return false;
            },
            seconds);
    }

private:
    bool reap(int flags) {
        int status = 0;
        if (::waitpid(pid_, &status, flags) != pid_) return false;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

    std::string home_;
    pid_t pid_ = -1;
    bool ok_ = false;
    std::optional<int> status_;
};

}  // namespace vorn
