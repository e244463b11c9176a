#pragma once
// A private tmux server with one pane, for driving terminal programs from the tests: type keys into
// the pane and read what it shows. The server is killed when the object goes.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/ProgramRun.h"
#include "support/PrivateRun.h"
#include "support/TestSupport.h"

namespace vorn::test {

class TmuxPane {
public:
    // Starts `command` (a shell command) in a detached session of `cols` by `rows`.
    TmuxPane(const std::string& command, int cols = 100, int rows = 30) {
        static std::atomic<int> count{0};
        socket_ = "qz-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
        started_ = tmux({"new-session", "-d", "-s", "t", "-x", std::to_string(cols), "-y", std::to_string(rows),
                         command}).code == 0;
    }
    TmuxPane(const TmuxPane&) = delete;
    TmuxPane& operator=(const TmuxPane&) = delete;
    // The pane's programs outlive the server by a moment: told of the hang-up, they finish their own
    // ending (a script writes its last file) while the test already removes its folders. So the pane's
    // session is waited for until it is gone, and what is still there after the deadline is killed.
    ~TmuxPane() {
        const std::string leader = format("#{pane_pid}");
        tmux({"kill-server"});
        const int session = std::atoi(leader.c_str());
        if (session <= 1) return;
        if (eventually([&] { return processesInSession(session).empty(); }, 10, [] { ::poll(nullptr, 0, 20); }))
            return;
        for (int pid : processesInSession(session)) ::kill(pid, SIGKILL);
        eventually([&] { return processesInSession(session).empty(); }, 5, [] { ::poll(nullptr, 0, 20); });
    }

    bool started() const { return started_; }

    // tmux's send-keys: key names ("Enter", "C-\\") or literal text.
    void keys(const std::vector<std::string>& keys) {
        std::vector<std::string> args = {"send-keys", "-t", "t"};
        args.insert(args.end(), keys.begin(), keys.end());
        tmux(args);
    }
    // Types `text` literally.
    void type(const std::string& text) { tmux({"send-keys", "-t", "t", "-l", text}); }

    void resize(int cols, int rows) {
        tmux({"resize-window", "-t", "t", "-x", std::to_string(cols), "-y", std::to_string(rows)});
    }

    // The settings of the pane's terminal as `stty -a` lists them.
    std::string terminal_settings() {
        std::string tty = tmux({"display-message", "-p", "-t", "t", "#{pane_tty}"}).out;
        while (!tty.empty() && tty.back() == '\n') tty.pop_back();
        return run_program("/bin/stty", {"-a", "-F", tty}, {}).out;
    }

    // A tmux format expanded for the pane, such as "#{scroll_region_upper}".
    std::string format(const std::string& text) {
        std::string value = tmux({"display-message", "-p", "-t", "t", text}).out;
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }

    // What the pane shows now.
    std::string screen() { return tmux({"capture-pane", "-p", "-t", "t"}).out; }

    // Waits until the pane shows `text`.
    bool shows(const std::string& text, double seconds = 10) {
        return eventually([&] { return screen().find(text) != std::string::npos; }, seconds,
                          [] { ::poll(nullptr, 0, 20); });
    }

private:
    ProgramResult tmux(std::vector<std::string> args) {
        args.insert(args.begin(), {"-L", socket_, "-f", "/dev/null"});
        return run_program("/usr/bin/tmux", args, {});
    }

    std::string socket_;
    bool started_ = false;
};

}  // namespace vorn::test
