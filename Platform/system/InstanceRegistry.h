#pragma once
// The running copies of the application for one home folder: the stand-in for "running applications
// with this bundle identifier". Each copy registers itself in an instance file in the
// application-support folder, under an exclusive flock, with its process id and the start time the
// kernel gives that process (/proc/<pid>/stat), so an entry whose process ended, or whose id was
// reused by another process, drops out. Registration is serialised by the lock: a copy only ever
// sees the copies registered before it, so two copies started together never ask each other to end.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

struct RunningInstance {
    pid_t pid = 0;
    std::uint64_t startTime = 0;  // clock ticks after boot
    std::string bundleIdentifier;
};

class InstanceRegistry {
public:
    // The file in the application-support folder of the current home.
    static std::string defaultPath();
    explicit InstanceRegistry(std::string path = defaultPath());
    // Removes this process's entry when it registered one.
    ~InstanceRegistry();
    InstanceRegistry(const InstanceRegistry&) = delete;
    InstanceRegistry& operator=(const InstanceRegistry&) = delete;

    // Adds this process under the identifier and answers the live copies with that identifier that
    // registered earlier (oldest first). Stale entries are dropped from the file on the way.
    std::vector<RunningInstance> registerSelf(const std::string& bundleIdentifier);
    // Removes this process's entry (also done by the destructor).
    void unregisterSelf();

    // The start time of a live process, none when it is gone.
    static std::optional<std::uint64_t> startTimeOf(pid_t pid);

    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool registered_ = false;
};

}  // namespace vorn
