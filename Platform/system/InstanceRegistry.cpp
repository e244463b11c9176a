/*
 * Keeps a text file with one line per running copy, "pid start identifier", and rewrites it whole
 * under an exclusive lock. Registering and unregistering both parse the file, drop the entries
 * whose process is gone, and write the rest back through the same descriptor. The lock spans the
 * whole read and write, so two copies cannot overwrite each other's changes.
 */
#include "Platform/system/InstanceRegistry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "Platform/files/Paths.h"
#include "Platform/system/Processes.h"

namespace vorn {

namespace {

// The file held open under an exclusive lock for one read-modify-write.
class LockedFile {
public:
    explicit LockedFile(const std::string& path) {
        Paths::makeDirectories(Paths::parent(path), 0700);
        // Opened without O_TRUNC: emptying the file before the lock is held would wipe what
        // another copy is reading or writing.
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        // Blocks until the present holder closes the file. A failure drops the descriptor, so ok()
        // covers both opening and locking.
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~LockedFile() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    bool ok() const { return fd_ >= 0; }
    std::string read() const {
        std::string text;
        char buffer[4096];
        ::lseek(fd_, 0, SEEK_SET);
        for (;;) {
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, size_t(n));
            if (text.size() > (1u << 20)) break;  // a damaged file is not read forever
        }
        return text;
    }
    void write(const std::string& text) const {
        // Emptied first, so that a shorter list leaves no tail of the old one behind.
        if (::ftruncate(fd_, 0) != 0) return;
        ::lseek(fd_, 0, SEEK_SET);
        size_t done = 0;
        while (done < text.size()) {
            // A write may take only part of the text; the loop goes on from where it stopped.
            ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += size_t(n);
        }
    }

private:
    int fd_ = -1;
};

std::vector<RunningInstance> parse(const std::string& text) {
    std::vector<RunningInstance> entries;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        long long pid = 0;
        unsigned long long start = 0;
        std::string bundle;
        // A malformed line is skipped, not fatal. The upper bound keeps the cast to pid_t from
        // changing the number. Fields end at blanks, so an identifier must not contain any.
        if (!(fields >> pid >> start >> bundle) || pid <= 0 || pid > 0x7fffffff) continue;
        entries.push_back({static_cast<pid_t>(pid), start, bundle});
    }
    return entries;
}

std::string format(const std::vector<RunningInstance>& entries) {
    std::string text;
    for (const auto& e : entries)
        text += std::to_string(e.pid) + " " + std::to_string(e.startTime) + " " + e.bundleIdentifier + "\n";
    return text;
}

bool alive(const RunningInstance& e) {
    auto start = InstanceRegistry::startTimeOf(e.pid);
    // The pid alone is not enough: a later process may have been given the same one, but with
    // another start time.
    return start && *start == e.startTime;
}

}  // namespace

std::string InstanceRegistry::defaultPath() { return Paths::join(Paths::appSupport(), "instances"); }

InstanceRegistry::InstanceRegistry(std::string path) : path_(std::move(path)) {}

InstanceRegistry::~InstanceRegistry() { unregisterSelf(); }

std::optional<std::uint64_t> InstanceRegistry::startTimeOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!in || !std::getline(in, text)) return std::nullopt;
    // The command name (field 2) may hold blanks and parentheses: the fields after it follow the last ')'.
    size_t close = text.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // For "42 (a) b) S 1 ..." this leaves " S 1 ...", so the first word read is field 3.
    std::istringstream rest(text.substr(close + 1));
    std::string field;
    // Field 3 is the state; the start time is field 22.
    for (int index = 3; index <= 22; ++index) {
        if (!(rest >> field)) return std::nullopt;
    }
    try {
        // The loop leaves field 22 here; stoull throws on text that is no number or is too large,
        // which counts as no answer.
        return std::stoull(field);
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<RunningInstance> InstanceRegistry::registerSelf(const std::string& bundleIdentifier) {
    LockedFile file(path_);
    if (!file.ok()) return {};
    pid_t self = Processes::currentID();
    std::vector<RunningInstance> kept, earlier;
    for (const auto& e : parse(file.read())) {
        // An old entry under this pid is dropped too, so registering twice leaves one entry and a
        // copy never lists itself as an earlier one.
        if (e.pid == self || !alive(e)) continue;
        kept.push_back(e);
        if (e.bundleIdentifier == bundleIdentifier) earlier.push_back(e);
    }
    if (auto start = startTimeOf(self)) {
        // Appended last, which keeps the file in order of registration and the answer oldest
        // first.
        kept.push_back({self, *start, bundleIdentifier});
        registered_ = true;
    }
    file.write(format(kept));
    return earlier;
}

void InstanceRegistry::unregisterSelf() {
    if (!registered_) return;
    // Cleared before the work, so the destructor does nothing after an explicit call.
    registered_ = false;
    LockedFile file(path_);
    if (!file.ok()) return;
    pid_t self = Processes::currentID();
    std::vector<RunningInstance> kept;
    for (const auto& e : parse(file.read()))
        if (e.pid != self && alive(e)) kept.push_back(e);
    file.write(format(kept));
}

}  // namespace vorn
