#pragma once
// The usage-meter service: every 300 s, and on each refresh, one collection on the serial queue
// "com.telvane.vorn.aiusage" reads Claude (live plan limits or the local estimate), Antigravity and
// grok into one snapshot, which is handed back to the main loop. Each collection gets a copy of the
// settings made on the main thread, so the queue never reads what the main thread writes.
#include <functional>
#include <memory>

#include "Vorn/usage/AIUsageService.h"
#include "Vorn/usage/UsageSources.h"

namespace vorn {

class ClaudeLiveReader;
class SerialQueue;

class AIUsageMeters final : public AIUsageService {
public:
    AIUsageMeters(RunLoop& loop, UsageSources sources);
    ~AIUsageMeters() override;

    const AIUsage::Snapshot& snapshot() const override { return snapshot_; }
    void refresh() override;
    void start() override;

    // Seconds since 1970 when a collection begins (the wall clock; tests pin it).
    std::function<double()> wallClock;
    // Blocks until the queued collections ran (tests).
    void waitIdle();

    // One collection as the queue runs it.
    static AIUsage::Snapshot collect(const UsageSources& sources, const Settings& settings, ClaudeLiveReader& live,
                                     double now);

private:
    RunLoop& loop_;
    UsageSources sources_;
    AIUsage::Snapshot snapshot_;
    uint64_t timer_ = 0;
    std::shared_ptr<ClaudeLiveReader> live_;  // touched only on the queue
    std::shared_ptr<AIUsageMeters*> alive_;
    std::unique_ptr<SerialQueue> queue_;
};

}  // namespace vorn
