#include "quon-zire/holder/SignalsLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace quon {

std::string format_log_time(int hours, int minutes, int seconds, int milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", hours, minutes, seconds, milliseconds);
    return text;
}

void log_signal(const std::string& path, std::string_view text) {
    struct timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct tm local{};
    ::localtime_r(&now.tv_sec, &local);
    std::string line = format_log_time(local.tm_hour, local.tm_min, local.tm_sec,
                                       static_cast<int>(now.tv_nsec / 1000000));
    line.push_back(' ');
    line.append(text);
    line.push_back('\n');
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // One write per line, so that lines of other writers never interleave with it.
    [[maybe_unused]] ssize_t n = ::write(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace quon
