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
    explicit RunningVorn(const std::string& home) : home_(home) {
        std::string bin = std::string(VORN_BIN_DIR) + "/vorn";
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
