#include "Vorn/shell/UpdateChecker.h"

#include "Platform/core/RunLoop.h"
#include "Vorn/VornVersion.h"
#include "Vorn/shell/Log.h"

namespace vorn {

namespace {

// Until the feed reader is connected every check fails with a readable reason.
class StandInChecker final : public UpdateChecker {
public:
    void check(Completion completion) override {
        Log::info("interim: UpdateChecker.check — the feed reader is not connected yet");
        RunLoop::main().post([completion] { completion(unexpected(std::string("the update feed reader is not available yet"))); });
    }
    std::string current() const override { return kAppVersion; }
};

}  // namespace

std::unique_ptr<UpdateChecker> UpdateChecker::make() { return std::make_unique<StandInChecker>(); }

std::string UpdateChecker::feedURL() { return std::string(kUpdateSite) + "version.json"; }

}  // namespace vorn
