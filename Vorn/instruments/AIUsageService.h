#pragma once
// The AI usage meters as the desk reads them: the current snapshot, and a request to collect a new
// one (which arrives later on the main loop). The program's service until the providers' readers are
// built (`standIn`) has no provider enabled, so its snapshot stays empty.
#include <memory>

#include "VornCore/usage/AIUsage.h"

namespace vorn {

class AIUsageService {
public:
    virtual ~AIUsageService() = default;
    virtual const AIUsage::Snapshot& snapshot() const = 0;
    // Starts a collection on the service's own queue and returns at once.
    virtual void refresh() = 0;

    static std::shared_ptr<AIUsageService> standIn();
};

}  // namespace vorn
