/*
 * Sends each message to the system log and to a file that is opened on the first line and rotated
 * by size. One lock guards the handle and the counter, while the folder is found and created once
 * under its own flag. Sidecar files share the folder and the rotation but not the handle or the
 * lock.
 */
#include "Vorn/shell/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/log/SystemLog.h"

namespace vorn::Log {

namespace {

struct State {
    std::mutex lock;
    std::once_flag dirOnce;
    std::string dir;
    int handle = -1;
    bool opened = false;  // the first line of the run has tried to open the file
    int64_t writes = 0;
};

State& state() {
    static State* s = new State;  // never destroyed: logging may happen during static teardown
    return *s;
}

// Guarded by the once flag and not by the state's lock: write() gets here through url() while it
// holds that lock, and std::mutex cannot be locked twice by one thread.
const std::string& folder() {
    State& s = state();
    std::call_once(s.dirOnce, [&s] {
        s.dir = Paths::logs();
        Paths::makeDirectories(s.dir);
    });
    return s.dir;
}

std::string stamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

int openLog() {
    std::string path = url();
    rotateIfNeeded(path, kLogCap);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    return fd;
}

// A write may take only part of the bytes, so the loop resumes at the offset; an interrupted call
// is repeated, and another error drops the rest.
void writeAll(int fd, const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

void write(const char* level, const std::string& message) {
    std::string line = stamp() + " " + level + " " + message + "\n";
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.writes += 1;
    // The size is checked on every 256th line, not on each one. After a rename the old handle
    // still points at the renamed file, so it has to be closed and the path opened anew.
    if (s.writes % 256 == 0) {
        if (rotateIfNeeded(url(), kLogCap)) {
            if (s.handle >= 0) ::close(s.handle);
            s.handle = openLog();
        }
    }
    if (!s.opened) {
        s.opened = true;
        s.handle = openLog();
    }
    if (s.handle >= 0) writeAll(s.handle, line);
}

}  // namespace

std::string dir() { return folder(); }
std::string url() { return Paths::join(folder(), "vorn.log"); }

void info(const std::string& message) {
    SystemLog::info(message);
    write("I", message);
}

void warn(const std::string& message) {
    SystemLog::error(message);
    write("W", message);
}

// True only when the file was moved. A file of exactly cap bytes stays, and one older generation
// is kept, as ".1".
bool rotateIfNeeded(const std::string& path, int64_t cap) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return false;
    if (static_cast<int64_t>(st.st_size) <= cap) return false;
    std::string target = path + ".1";
    ::unlink(target.c_str());
    return ::rename(path.c_str(), target.c_str()) == 0;
}

void appendSidecar(const std::string& name, const std::string& text) {
    std::string path = Paths::join(folder(), name);
    rotateIfNeeded(path, kSidecarCap);
    // Without O_CREAT a missing file, new or just rotated away, fails to open and is created by
    // the atomic write below.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        writeAll(fd, text);
        ::close(fd);
        return;
    }
    (void)writeFileAtomically(path, text);
}

void resetForTesting() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.handle >= 0) ::close(s.handle);
    s.handle = -1;
    s.opened = false;
    s.writes = 0;
    // A once_flag cannot be reset or assigned, so it is destroyed and rebuilt in place; no other
    // thread may be using the folder meanwhile.
    s.dirOnce.~once_flag();
    new (&s.dirOnce) std::once_flag;
    s.dir.clear();
}

}  // namespace vorn::Log
