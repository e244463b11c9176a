#pragma once
// The AI usage meters as the desk reads them: the current snapshot, a request to collect a new one
// (which arrives later on the main loop, followed by `onUpdate`), the configuration's four settings
// and the start of the 300 s cycle. `make` gives the real service (AIUsageMeters); `standIn` one
// with no provider that never collects, for desks that want no vendor files read.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "VornCore/usage/AIUsage.h"

namespace vorn {

class RunLoop;

class AIUsageService {
public:
    // What the configuration's [ai] table sets; each collection works on its own copy.
    struct Settings {
        std::set<std::string> disabled;  // provider raw values
        bool liveEnabled = false;
        std::optional<double> fiveHourCap;
        std::optional<double> weeklyCap;
    };

    virtual ~AIUsageService() = default;
    virtual const AIUsage::Snapshot& snapshot() const = 0;
    // Starts a collection on the service's own queue and returns at once.
    virtual void refresh() = 0;
    // One collection now, then one every 300 s (a second start replaces the cycle).
    virtual void start() {}
    virtual const Settings& settings() const { return settings_; }
    virtual void setSettings(Settings settings) { settings_ = std::move(settings); }

    // Called on the main thread after every new snapshot.
    std::function<void()> onUpdate;

    static std::shared_ptr<AIUsageService> make(RunLoop& loop);
    static std::shared_ptr<AIUsageService> standIn();

protected:
    Settings settings_;
};

}  // namespace vorn
