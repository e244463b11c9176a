/*
 * Finds the table rows whose parent is one of the given agents and sorts each recognised one into
 * that agent's work or listen list. Two stores save effort: last_ holds whole answers by the exact
 * set of agents, and cache_ holds one entry per child pid, so an argument vector is read again
 * only for a new process. Both change only inside scan.
 */
#include "Vorn/bridge/BackgroundTasks.h"

#include "Platform/core/RunLoop.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

BackgroundTasks::BackgroundTasks(Sources sources) : sources_(std::move(sources)) {
    if (!sources_.table) sources_.table = [] { return ProcessTable::records(); };
    if (!sources_.arguments)
        sources_.arguments = [](pid_t pid) -> std::optional<std::string> {
            auto argv = ProcessTable::arguments(pid);
            if (!argv) return std::nullopt;
            return UnicodeText::sanitized(*argv);  // invalid UTF-8 replaced
        };
    if (!sources_.now) sources_.now = [] { return RunLoop::main().now(); };
}

BackgroundTasks& BackgroundTasks::shared() {
    static BackgroundTasks scanner;
    return scanner;
}

std::map<int64_t, BackgroundTasks::Summary> BackgroundTasks::scan(const std::set<int64_t>& agents) {
    const double now = sources_.now();
    // With an answer stored at 10.0, a call at 11.4 reuses it and one at 11.5 scans again. The
    // second comparison rejects an answer dated in the future, should the clock have stepped back.
    if (auto it = last_.find(agents); it != last_.end() && now - it->second.at < kReuse && now >= it->second.at) {
        it->second.used = ++uses_;
        return it->second.out;
    }
    auto table = sources_.table();
    std::map<int64_t, Summary> out;
    // A failed read is not stored in last_, so the next call tries the table again.
    if (!table) {
        for (int64_t agent : agents) out[agent].known = false;
        return out;
    }
    std::set<int64_t> alive;
    for (const auto& proc : *table) {
        alive.insert(proc.pid);
        if (!agents.count(proc.parent)) continue;
        auto cached = cache_.find(proc.pid);
        // A pid can be reused, so the start time must match too. An entry without a task is kept
        // as well, which spares rereading children that gave none.
        if (cached == cache_.end() || cached->second.start != proc.startTime) {
            Cached fresh{proc.startTime, std::nullopt};
            ++argumentReads_;
            if (auto argv = sources_.arguments(static_cast<pid_t>(proc.pid)))
                if (auto command = BackgroundTask::command(*argv))
                    fresh.task = Task{static_cast<int32_t>(proc.pid), BackgroundTask::classify(*command),
                                      BackgroundTask::label(*command, kLabelMax)};
            cached = cache_.insert_or_assign(proc.pid, std::move(fresh)).first;
        }
        if (!cached->second.task) continue;
        Summary& summary = out[proc.parent];
        const Task& task = *cached->second.task;
        (task.kind == BackgroundTask::Kind::listen ? summary.listen : summary.work).push_back(task);
    }
    // Children are forgotten when they leave the table, not when another caller's set leaves them
    // out: the board and the agent tile ask for different sets and must not undo each other's work.
    for (auto it = cache_.begin(); it != cache_.end();)
        it = alive.count(it->first) ? std::next(it) : cache_.erase(it);
    // Leaves filled summaries alone and adds an empty one for each agent without tasks.
    for (int64_t agent : agents) out.try_emplace(agent);
    last_[agents] = Last{now, out, ++uses_};
    // One set is added per scan, so one removal is enough; the newest has the highest use number
    // and stays.
    if (last_.size() > kSetsKept) {
        auto oldest = last_.begin();
        for (auto it = last_.begin(); it != last_.end(); ++it)
            if (it->second.used < oldest->second.used) oldest = it;
        last_.erase(oldest);
    }
    return out;
}

}  // namespace vorn
