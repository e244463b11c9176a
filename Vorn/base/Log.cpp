/*
 * Writes each message to the system log and then, as one stamped line, to a file that is opened on
 * the first write and kept open. All of it shares one State: the folder is worked out once, and
 * the lock covers the handle, the write counter and the keys already said. When the file outgrows
 * its cap it is moved aside and a new one begun. Side logs use the same folder and rotation but
 * are opened afresh for each append.
 */
#include "Vorn/base/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <set>

#include "Platform/files/AppendFile.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/log/SystemLog.h"
#include "VornCore/text/LogText.h"

namespace vorn::Log {

namespace {

struct State {
    std::mutex lock;
    std::once_flag dirOnce;
    std::string dir;
    std::optional<AppendFile> handle;
    bool opened = false;  // the first line of the run has tried to open the file
    int64_t writes = 0;
    std::set<std::string> saidOnce;
};

State& state() {
    static State* s = new State;  // never destroyed: logging may happen during static teardown
    return *s;
}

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
    // Milliseconds since the epoch, cut to the part within the second: 1700000000123 % 1000 gives
    // 123, printed as ".123".
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

// The log holds what the user's sessions did: readable by its owner only, like every file of ours.
std::optional<AppendFile> openLog() {
    std::string path = url();
    rotateIfNeeded(path, kLogCap);
    return AppendFile::at(path, AppendFile::Create::ifMissing, 0600);
}

void write(const char* level, const std::string& message) {
    // One message is one line, whatever text from outside it carries.
    std::string line = stamp() + " " + level + " " + LogText::oneLine(message) + "\n";
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.writes += 1;
    if (s.writes % 256 == 0) {
        // Size is looked at on every 256th line only, not on each one. After a move the open
        // handle still points at the renamed file, so it must be replaced or new lines would go on
        // landing in the old log.
        if (rotateIfNeeded(url(), kLogCap)) s.handle = openLog();
    }
    if (!s.opened) {
        // Set before the attempt: if opening fails, later lines skip the file instead of retrying
        // each time, until a rotation reopens it.
        s.opened = true;
        s.handle = openLog();
    }
    if (s.handle) s.handle->write(line);
}

}  // namespace

std::string dir() { return folder(); }
std::string url() { return Paths::join(folder(), "vorn.log"); }

void info(const std::string& message) {
    SystemLog::info(message);
    write("I", message);
}

void warn(const std::string& message) {
    SystemLog::warning(message);
    write("W", message);
}

void infoOnce(const std::string& key, const std::string& message) {
    {
        // The block ends the lock before info is called, because write takes the same mutex and
        // would otherwise deadlock.
        State& s = state();
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.saidOnce.insert(key).second) return;
    }
    info(message);
}

bool rotateIfNeeded(const std::string& path, int64_t cap) {
    auto size = FileSystem::size(path);
    if (!size || static_cast<int64_t>(*size) <= cap) return false;
    std::string target = path + ".1";
    // Only one older file is kept, so the previous ".1" goes first. A file of exactly cap bytes
    // stays where it is.
    FileSystem::remove(target);
    return FileSystem::move(path, target).has_value();
}

void appendSidecar(const std::string& name, const std::string& text) {
    std::string path = Paths::join(folder(), name);
    rotateIfNeeded(path, kSidecarCap);
    // Appends only to a file that is already there; when it is missing, for instance just after a
    // rotation, the write below creates it with owner-only access.
    if (auto file = AppendFile::at(path, AppendFile::Create::never)) {
        file->write(text);
        return;
    }
    (void)writeFileAtomically(path, text, AtomicWriteOptions{0600});
}

void resetForTesting() {
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.handle.reset();
    s.opened = false;
    s.writes = 0;
    s.saidOnce.clear();
    // A once_flag cannot be reset or assigned, so it is destroyed and built anew in place; the
    // next folder() then works out the path again.
    s.dirOnce.~once_flag();
    new (&s.dirOnce) std::once_flag;
    s.dir.clear();
}

}  // namespace vorn::Log
