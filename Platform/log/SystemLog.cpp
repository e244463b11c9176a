#include "Platform/log/SystemLog.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "VornCore/log/LogSocketGate.h"

namespace vorn::SystemLog {

namespace {
// -1 automatic, 0 syslog, 1 standard error
std::atomic<int> gMode{-1};
std::atomic<ProblemWriter> gProblemWriter{nullptr};

bool foreground() {
    int mode = gMode.load();
    if (mode >= 0) return mode == 1;
    const char* env = std::getenv("VORN_LOG_STDERR");
    if (env && std::strcmp(env, "1") == 0) return true;
    // Asked once: what standard error is does not change under a running program.
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    return terminal;
}

// Whether the system log's socket takes a datagram connection now.
bool socketAnswers() {
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, _PATH_LOG, sizeof address.sun_path - 1);
    const bool reached = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return reached;
}

// syslog(3) tries the socket again on every line while it cannot connect: the gate keeps a missing
// one from being tried more than once a minute.
bool syslogReachable() {
    static std::mutex m;
    static LogSocketGate gate;
    std::lock_guard<std::mutex> lock(m);
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (gate.reachable()) return true;
    if (!gate.shouldTry(now)) return false;
    gate.tried(socketAnswers(), now);
    return gate.reachable();
}

void emit(int priority, const char* level, const std::string& message) {
    if (foreground()) {
        static std::mutex m;
        std::lock_guard<std::mutex> lock(m);
        std::fprintf(stderr, "vorn[%s] %s\n", level, message.c_str());
        return;
    }
    if (!syslogReachable()) return;
    static std::once_flag once;
    std::call_once(once, [] { ::openlog("vorn", LOG_PID, LOG_USER); });
    ::syslog(priority, "%s", message.c_str());
}
}  // namespace

void info(const std::string& message) { emit(LOG_INFO, "info", message); }
void warning(const std::string& message) { emit(LOG_WARNING, "warning", message); }
void error(const std::string& message) { emit(LOG_ERR, "error", message); }
void setForeground(bool fg) { gMode.store(fg ? 1 : 0); }

void problem(const std::string& message) {
    if (ProblemWriter writer = gProblemWriter.load()) writer(message);
    else error(message);
}

void setProblemWriter(ProblemWriter writer) { gProblemWriter.store(writer); }

}  // namespace vorn::SystemLog
