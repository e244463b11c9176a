#pragma once
// vorn started with a temporary home, driven over its desk-driver socket, stopped with SIGTERM at
// the end.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <string>

#include "Platform/files/AtomicFile.h"
#include "support/UnixLine.h"

extern char** environ;

namespace vorn {

class RunningVorn {
public:
    explicit RunningVorn(const std::string& home, std::string bin = std::string(VORN_BIN_DIR) + "/vorn") : home_(home) {
        char* argv[] = {bin.data(), nullptr};
        ok_ = posix_spawn(&pid_, bin.c_str(), nullptr, nullptr, argv, environ) == 0;
    }
    ~RunningVorn() {
        if (!ok_) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    bool ok() const { return ok_; }
    // SIGKILL, as a crash or a power cut would end it: nothing runs at quit.
    void killHard() {
        if (!ok_) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ok_ = false;
    }
    // Waits for the program to end on its own; true when it did within `seconds`.
    bool waitForExit(double seconds) {
        if (!ok_) return true;
        for (double waited = 0; waited < seconds; waited += 0.05) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ok_ = false;
                return true;
            }
            ::usleep(50000);
        }
        return false;
    }
    pid_t pid() const { return pid_; }
    std::string log() const { return readWholeFile(home_ + "/Library/Logs/Vorn/vorn.log").value_or(""); }
    std::string socket() const { return home_ + "/Library/Application Support/Vorn/desk.sock"; }

    // One request over a fresh connection; the answer line parsed.
    nlohmann::json ask(const nlohmann::json& request) const {
        return nlohmann::json::parse(test::askUnixLine(socket(), request.dump()), nullptr, false);
    }

private:
    std::string home_;
    pid_t pid_ = -1;
    bool ok_ = false;
};

}  // namespace vorn
