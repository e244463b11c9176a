#pragma once
// The AI usage meters as a part of the desk, made with the window manager: the service, its settings
// taken from the configuration, the headline of every new snapshot in each console's AI widget, the
// bar widgets card's live switch, and the 300 s cycle started once. Its callbacks hold the manager
// weakly. Main thread only.
#include <memory>

namespace vorn {

class AIUsageService;
class DeskCore;
struct VornConfig;

class DeskUsage {
public:
    explicit DeskUsage(DeskCore& wm) : wm(wm) {}
    DeskUsage(const DeskUsage&) = delete;
    DeskUsage& operator=(const DeskUsage&) = delete;

    // The desk whose consoles show the meters; it owns this part.
    DeskCore& wm;

    // The meters' service (tests put theirs in); none: nothing is read or shown.
    std::shared_ptr<AIUsageService> service;
    // The service's settings from the configuration.
    void copySettings(const VornConfig& config);
    // Connects the service to the consoles, then starts its cycle.
    void start();
    // The bar widgets card's live switch, once the configuration took it: the service's settings
    // follow and it reads at once (nothing before the start).
    void liveChanged(bool on);

private:
    bool started_ = false;
};

}  // namespace vorn
