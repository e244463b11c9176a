/*
 * Appends time-stamped lines to a session's log file and sweeps away the logs of sessions long
 * over. Each line opens, writes and closes the file anew, so no log descriptor stays open between
 * lines. SignalsLog::write folds repeats and hands the rest to append, which goes through
 * log_signal and, when descriptors have run out, gives up its reserve for one more try.
 */
#include "quon-zire/holder/SignalsLog.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

#include "quon-zire/common/SessionId.h"

namespace quon {
namespace {

constexpr std::string_view kSignalsSuffix = ".signals.log";

int open_log(const std::string& path) {
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; O_APPEND
    // puts each write at the current end.
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

std::string format_log_time(int hours, int minutes, int seconds, int milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", hours, minutes, seconds, milliseconds);
    return text;
}

bool log_signal(const std::string& path, std::string_view text, std::size_t cap) {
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
    if (fd < 0) return false;
    struct stat st{};
    // An empty log is not moved, even for a line longer than the cap. With a cap of 1000, a log of
    // 950 bytes takes a 50-byte line, while a 51-byte one moves it first.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        static_cast<std::size_t>(st.st_size) + line.size() > cap) {
        ::close(fd);
        // If the rename fails, the reopened file is the old one and the line still goes in, past
        // the cap.
        std::rename(path.c_str(), (path + ".1").c_str());
        fd = open_log(path);
        if (fd < 0) return false;
    }
    // One write per line, so that lines of other writers never interleave with it.
    ssize_t n = ::write(fd, line.data(), line.size());
    // close may change errno, and append decides by it whether to retry.
    int error = errno;
    ::close(fd);
    errno = error;
    return n == static_cast<ssize_t>(line.size());
}

void remove_ended_session_logs(const std::string& dir) {
    DIR* listing = ::opendir(dir.c_str());
    if (!listing) return;
    // The newest last line of each session's logs, and the logs themselves.
    std::map<std::string, std::pair<std::time_t, std::vector<std::string>>> logs;
    while (const dirent* entry = ::readdir(listing)) {
        std::string name(entry->d_name);
        std::size_t at = name.find(kSignalsSuffix);
        if (at == std::string::npos || !is_session_id(std::string_view(name).substr(0, at))) continue;
        std::string_view rest = std::string_view(name).substr(at + kSignalsSuffix.size());
        if (!rest.empty() && rest != ".1") continue;
        struct stat st{};
        if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        auto& [newest, files] = logs[name.substr(0, at)];
        // The log and its .1 share one entry and the newer time, so they are kept or removed
        // together.
        newest = std::max(newest, st.st_mtime);
        files.push_back(name);
    }
    const std::time_t oldest_kept =
        std::time(nullptr) - std::chrono::duration_cast<std::chrono::seconds>(kEndedSessionLogKeep).count();
    for (const auto& [id, found] : logs) {
        if (found.first >= oldest_kept) continue;
        struct stat st{};
        if (::fstatat(::dirfd(listing), (id + ".json").c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ||
            ::fstatat(::dirfd(listing), (id + ".sock").c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        for (const auto& file : found.second) ::unlinkat(::dirfd(listing), file.c_str(), 0);
    }
    ::closedir(listing);
}

SignalsLog::SignalsLog(std::string path, std::size_t cap) : path_(std::move(path)), cap_(cap) {
    if (!path_.empty()) reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// A count still pending is not written here; flush_repeats has to be called before.
SignalsLog::~SignalsLog() {
    if (reserve_ >= 0) ::close(reserve_);
}

void SignalsLog::append(std::string_view text) {
    if (log_signal(path_, text, cap_) || (errno != EMFILE && errno != ENFILE) || reserve_ < 0) return;
    ::close(reserve_);
    log_signal(path_, text, cap_);
    reserve_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void SignalsLog::write(std::string_view text) {
    // Four equal lines in a row give one written line and a count of 3, logged later as "(3 more
    // times)".
    if (!last_.empty() && text == last_) {
        ++repeats_;
        return;
    }
    // Must come before last_ changes, since the count line quotes the text it belongs to.
    flush_repeats();
    last_.assign(text);
    append(text);
}

void SignalsLog::flush_repeats() {
    if (repeats_ == 0) return;
    append(last_ + " (" + std::to_string(repeats_) + " more " + (repeats_ == 1 ? "time" : "times") + ")");
    repeats_ = 0;
}

}  // namespace quon
