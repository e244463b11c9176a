/*
 * Supplies an installer that refuses all three steps of an update with a readable text, so callers
 * go down their ordinary failure path.
 */
#include "Vorn/shell/Installer.h"

#include "Platform/core/RunLoop.h"

namespace vorn {

namespace {

// Until the installer is connected every step fails with a readable reason.
class StandInInstaller final : public Installer {
public:
    void download(const UpdateChecker::Feed&, std::function<void(Result<std::string, std::string>)> done) override {
        // Posted instead of called in place, so the caller gets its answer from the main loop; the
        // task holds its own copy of the callback.
        RunLoop::main().post([done] { done(unexpected(std::string("download: the installer is not available yet"))); });
    }
    Result<std::string, std::string> verify(const std::string&) override {
        return unexpected(std::string("unpack: the installer is not available yet"));
    }
    Result<void, std::string> installAndRelaunch(const std::string&) override {
        return unexpected(std::string("the installer is not available yet"));
    }
};

}  // namespace

std::unique_ptr<Installer> Installer::make() { return std::make_unique<StandInInstaller>(); }

}  // namespace vorn
