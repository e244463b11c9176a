/*
 * Runs usage collections on a serial queue and publishes each result on the run loop. refresh()
 * packs copies of everything a collection needs into a job, collect() turns them into a snapshot
 * on the queue, and the finishing callback stores it and calls onUpdate. Timer and callback reach
 * the service through a weak pointer to alive_, so both do nothing once the destructor has dropped
 * it.
 */
#include "Vorn/usage/AIUsageMeters.h"

#include <chrono>

#include "Platform/core/RunLoop.h"
#include "Platform/core/SerialQueue.h"
#include "Vorn/usage/ClaudeLiveReader.h"
#include "Vorn/usage/UsageReaders.h"

namespace vorn {

namespace {
constexpr double kPeriod = 300;
}

// The reader is built from the member sources_, because the parameter has already been moved from;
// this relies on sources_ being declared before live_.
AIUsageMeters::AIUsageMeters(RunLoop& loop, UsageSources sources)
    : loop_(loop),
      sources_(std::move(sources)),
      live_(std::make_shared<ClaudeLiveReader>(sources_)),
      alive_(std::make_shared<AIUsageMeters*>(this)),
      queue_(std::make_unique<SerialQueue>("com.telvane.vorn.aiusage", loop)) {
    wallClock = [] { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); };
}

AIUsageMeters::~AIUsageMeters() {
    // Zero means no timer was made, as when start() was never called.
    if (timer_) loop_.cancel(timer_);
    alive_.reset();
    // The queue finishes what it started; its results find the service gone and are dropped.
    queue_.reset();
}

void AIUsageMeters::start() {
    refresh();
    if (timer_) loop_.cancel(timer_);
    std::weak_ptr<AIUsageMeters*> weak = alive_;
    timer_ = loop_.every(kPeriod, [weak] {
        if (auto alive = weak.lock()) (*alive)->refresh();
    });
}

void AIUsageMeters::refresh() {
    std::weak_ptr<AIUsageMeters*> weak = alive_;
    // The job captures no pointer to the service, and its share of the reader keeps that alive if
    // the service goes first. The clock is read here, on the calling thread, so collectedAt is the
    // time of the request even if the job waits behind another.
    std::function<AIUsage::Snapshot()> work = [sources = sources_, settings = settings_, live = live_,
                                               now = wallClock()] { return collect(sources, settings, *live, now); };
    std::function<void(AIUsage::Snapshot)> done = [weak](AIUsage::Snapshot snapshot) {
        auto alive = weak.lock();
        if (!alive) return;
        AIUsageMeters& self = **alive;
        // The snapshot is stored before onUpdate runs, because listeners read it back through
        // snapshot().
        self.snapshot_ = std::move(snapshot);
        if (self.onUpdate) self.onUpdate();
    };
    queue_->async(std::move(work), std::move(done));
}

void AIUsageMeters::waitIdle() { queue_->waitIdle(); }

AIUsage::Snapshot AIUsageMeters::collect(const UsageSources& sources, const Settings& settings, ClaudeLiveReader& live,
                                         double now) {
    using AIUsage::Provider;
    AIUsage::Snapshot snapshot;
    snapshot.collectedAt = now;
    for (Provider provider : AIUsage::allProviders) {
        // A disabled provider still gets a status, but none of its files, keychain entries or
        // endpoints are touched.
        if (settings.disabled.count(std::string(AIUsage::rawValue(provider)))) {
            snapshot.statuses.push_back(AIUsage::Status::notDetected(provider, "disabled in vorn.toml"));
            continue;
        }
        switch (provider) {
            case Provider::claude: {
                if (!settings.liveEnabled) {
                    // With live reading off no token is kept; switching it on again reads the
                    // credential anew.
                    live.forgetToken();
                    snapshot.statuses.push_back(
                        UsageReaders::claudeLocalStatus(sources, now, settings.fiveHourCap, settings.weeklyCap, std::nullopt));
                    break;
                }
                ClaudeLive::Reading reading = live.liveWindows();
                // Empty windows mean the live read failed or had nothing to show; the local
                // estimate then takes its place and carries the reason in its note.
                if (!reading.windows.empty()) {
                    AIUsage::Status status;
                    status.provider = Provider::claude;
                    status.detected = true;
                    status.windows = std::move(reading.windows);
                    status.note = reading.note;
                    snapshot.statuses.push_back(std::move(status));
                } else {
                    snapshot.statuses.push_back(UsageReaders::claudeLocalStatus(
                        sources, now, settings.fiveHourCap, settings.weeklyCap, "live unavailable: " + reading.note));
                }
                break;
            }
            case Provider::agy: snapshot.statuses.push_back(UsageReaders::agyStatus(sources, now)); break;
            case Provider::grok: snapshot.statuses.push_back(UsageReaders::grokStatus(sources, now)); break;
        }
    }
    return snapshot;
}

}  // namespace vorn
