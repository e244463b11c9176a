#include "Platform/log/SystemLog.h"

#include <syslog.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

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
    return ::isatty(STDERR_FILENO) == 1;
}

void emit(int priority, const char* level, const std::string& message) {
    if (foreground()) {
        static std::mutex m;
        std::lock_guard<std::mutex> lock(m);
        std::fprintf(stderr, "vorn[%s] %s\n", level, message.c_str());
        return;
    }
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
