#include "quon-zire/holder/SignalsLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace quon {
namespace {

int open_log(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

std::string format_log_time(int hours, int minutes, int seconds, int milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", hours, minutes, seconds, milliseconds);
    return text;
}

void log_signal(const std::string& path, std::string_view text, std::size_t cap) {
    struct timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm local{};
    ::localtime_r(&now.tv_sec, &local);
    std::string line = format_log_time(local.tm_hour, local.tm_min, local.tm_sec,
                                       static_cast<int>(now.tv_nsec / 1000000));
    line.push_back(' ');
    line.append(text);
    line.push_back('\n');
    int fd = open_log(path);
    if (fd < 0) return;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::size_t>(st.st_size) + line.size() > cap) {
        ::close(fd);
        std::rename(path.c_str(), (path + ".1").c_str());
        fd = open_log(path);
        if (fd < 0) return;
    }
    // One write per line, so that lines of other writers never interleave with it.
    [[maybe_unused]] ssize_t n = ::write(fd, line.data(), line.size());
    ::close(fd);
}

void SignalsLog::write(std::string_view text) {
    if (!last_.empty() && text == last_) {
        ++repeats_;
        return;
    }
    flush_repeats();
    last_.assign(text);
    log_signal(path_, text, cap_);
}

void SignalsLog::flush_repeats() {
    if (repeats_ == 0) return;
    log_signal(path_, last_ + " (" + std::to_string(repeats_) + " more " + (repeats_ == 1 ? "time" : "times") + ")",
               cap_);
    repeats_ = 0;
}

}  // namespace quon
