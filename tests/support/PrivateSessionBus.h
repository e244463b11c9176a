#pragma once
// A session bus of the test's own: a dbus-daemon with a configuration written for it (a socket in
// `dir`, no activatable services, monitoring allowed), whose address the test hands to the programs
// it starts. Ended with the object. `PrivateKeyring` starts gnome-keyring's Secret Service on such a
// bus, its login keyring unlocked with a password of the test and kept under the test's home.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace vorn::test {

// Starts `argv` with `env` added, its standard input from `input` (closed after), its output to
// /dev/null unless `outFd` is given; the pid, or -1.
inline pid_t startQuietly(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                          const std::string& input = {}, int outFd = -1) {
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        const int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(outFd >= 0 ? outFd : devnull, 1);
        ::dup2(devnull, 2);
        for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    if (!input.empty()) (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);
    return pid;
}

inline void endProcess(pid_t& pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        ::usleep(10000);
    }
    pid = -1;
}

class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const std::string& dir) {
        const std::string config = dir + "/session-bus.conf";
        writeText(config,
                  "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                  " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                  "<busconfig>\n  <type>session</type>\n  <listen>unix:dir=" + dir + "</listen>\n"
                  "  <policy context=\"default\">\n    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n</busconfig>\n");
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = startQuietly({"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"}, {}, {}, out[1]);
        ::close(out[1]);
        // The address is the daemon's first line, written once it listens.
        pollfd entry{out[0], POLLIN, 0};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(10 * timeScale());
        std::string line;
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            if (::poll(&entry, 1, 100) <= 0) continue;
            char chunk[512];
            const ssize_t n = ::read(out[0], chunk, sizeof chunk);
            if (n <= 0) break;
            line.append(chunk, size_t(n));
        }
        ::close(out[0]);
        if (line.find('\n') != std::string::npos) address_ = line.substr(0, line.find('\n'));
    }
    ~PrivateSessionBus() { endProcess(pid_); }
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool started() const { return !address_.empty(); }
    const std::string& address() const { return address_; }

private:
    pid_t pid_ = -1;
    std::string address_;
};

class PrivateKeyring {
public:
    // `home` holds the keyring files (its .local/share) and the daemon's control socket (its run/).
    PrivateKeyring(const PrivateSessionBus& bus, const std::string& home, const std::string& password) {
        const std::string run = home + "/run";
        std::filesystem::create_directories(run);
        std::filesystem::permissions(run, std::filesystem::perms::owner_all);
        pid_ = startQuietly({"gnome-keyring-daemon", "--unlock", "--components=secrets", "--foreground"},
                            {"DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "HOME=" + home,
                             "XDG_DATA_HOME=" + home + "/.local/share", "XDG_RUNTIME_DIR=" + run},
                            password);
    }
    ~PrivateKeyring() { endProcess(pid_); }
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    static bool available() { return std::system("command -v gnome-keyring-daemon >/dev/null 2>&1") == 0; }

private:
    pid_t pid_ = -1;
};

}  // namespace vorn::test
