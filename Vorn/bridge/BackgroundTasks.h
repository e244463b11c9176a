#pragma once
// Which background shell tasks each agent has left running, from the process table: the agent's
// direct children that are the agent tool's shell wrapper, each classed as work or listening.
// Main thread only (the board and the agent tile ask from their refresh timers).
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/system/ProcessTable.h"
#include "VornCore/bridge/BackgroundTask.h"

namespace vorn {

class BackgroundTasks {
public:
    using Task = BackgroundTask::Task;
    using Summary = BackgroundTask::Summary;
    // Where the scan reads from; the defaults read /proc and the main run loop's clock.
    struct Sources {
        std::function<std::optional<std::vector<ProcessTable::Record>>()> table;
        std::function<std::optional<std::string>(pid_t)> arguments;
        std::function<double()> now;
    };
    static constexpr double kReuse = 1.5;
    static constexpr size_t kLabelMax = 80;
    static constexpr size_t kSetsKept = 8;

    explicit BackgroundTasks(Sources sources = {});
    // The application's one scanner.
    static BackgroundTasks& shared();

    // A summary for every agent asked for. A result for the same set younger than 1.5 s is reused;
    // several callers asking for different sets each keep their own.
    std::map<int64_t, Summary> scan(const std::set<int64_t>& agents);

    // How many argument vectors the scanner has read (for tests and the benchmark).
    size_t argumentReads() const { return argumentReads_; }

private:
    struct Cached {
        uint64_t start = 0;
        std::optional<Task> task;
    };
    struct Last {
        double at = 0;
        std::map<int64_t, Summary> out;
        uint64_t used = 0;
    };
    Sources sources_;
    std::map<int64_t, Cached> cache_;
    std::map<std::set<int64_t>, Last> last_;
    uint64_t uses_ = 0;
    size_t argumentReads_ = 0;
};

}  // namespace vorn
