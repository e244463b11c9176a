#pragma once
// A private PulseAudio server with one null sink ("vorn_null", 48 kHz) on a socket of its own under
// `dir`, for tests that play and capture real sound; skipped where the server program is missing.
// With `followStreamRates` the server avoids resampling: an idle sink takes the rate of the stream
// that starts on it (44.1 kHz or 48 kHz), so a test can change a sink's format from outside.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace vorn::test {

class PrivatePulseServer {
public:
    explicit PrivatePulseServer(const std::string& dir, bool followStreamRates = false) : socket_(dir + "/native") {
        if (followStreamRates) {
            std::filesystem::create_directories(dir + "/.config/pulse");
            std::ofstream(dir + "/.config/pulse/daemon.conf")
                << "avoid-resampling = yes\ndefault-sample-rate = 48000\nalternate-sample-rate = 44100\n";
        }
        std::string null = "module-null-sink sink_name=vorn_null rate=48000";
        std::string unix = "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1";
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("HOME", dir.c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
            ::setenv("PULSE_RUNTIME_PATH", (dir + "/run").c_str(), 1);
            ::setenv("PULSE_STATE_PATH", (dir + "/state").c_str(), 1);
            int devnull = ::open("/dev/null", O_WRONLY);
            if (devnull >= 0) ::dup2(devnull, 2);
            ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                     "--system=no", "--log-target=stderr", "-L", null.c_str(), "-L", unix.c_str(), nullptr);
            ::_exit(127);
        }
    }
    ~PrivatePulseServer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;
    std::string server() const { return "unix:" + socket_; }
    bool started() const { return pid_ > 0 && ::access(socket_.c_str(), F_OK) == 0; }

    static bool available() { return std::system("command -v pulseaudio >/dev/null 2>&1") == 0; }

private:
    std::string socket_;
    pid_t pid_ = -1;
};

inline bool hasPulseServerProgram() { return std::system("command -v pulseaudio >/dev/null 2>&1") == 0; }

}  // namespace vorn::test
