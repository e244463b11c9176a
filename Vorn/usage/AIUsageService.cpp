/*
 * Supplies the service's two factories, so that callers hold either kind through the interface
 * alone.
 */
#include "Vorn/usage/AIUsageService.h"

#include "Vorn/usage/AIUsageMeters.h"

namespace vorn {

namespace {

// Its snapshot stays as constructed; start() is the inherited empty one, so no timer runs either.
class NoProviders final : public AIUsageService {
public:
    const AIUsage::Snapshot& snapshot() const override { return snapshot_; }
    void refresh() override {}

private:
    AIUsage::Snapshot snapshot_;
};

}  // namespace

std::shared_ptr<AIUsageService> AIUsageService::make(RunLoop& loop) {
    return std::make_shared<AIUsageMeters>(loop, UsageSources::standard());
}

std::shared_ptr<AIUsageService> AIUsageService::standIn() { return std::make_shared<NoProviders>(); }

}  // namespace vorn
