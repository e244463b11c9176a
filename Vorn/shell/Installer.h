#pragma once
// The update installer as the update flow uses it: the download (request, checksum, temporary
// archive), the verification of the unpacked application, and the swap that relaunches. Failures are
// readable texts. The stand-in (make()) refuses every step until the installer is connected.
#include <functional>
#include <memory>
#include <string>

#include "Vorn/shell/UpdateChecker.h"
#include "VornCore/Result.h"

namespace vorn {

class Installer {
public:
    virtual ~Installer() = default;
    static std::unique_ptr<Installer> make();

    // Fetches the feed's archive (caches ignored, 120 s) and answers the local archive's path, on the
    // main loop.
    virtual void download(const UpdateChecker::Feed& feed, std::function<void(Result<std::string, std::string>)> done) = 0;
    // Off the main thread: unpacks and verifies; the new application's path.
    virtual Result<std::string, std::string> verify(const std::string& zip) = 0;
    // Starts the swap and asks the application to terminate.
    virtual Result<void, std::string> installAndRelaunch(const std::string& newApp) = 0;
};

}  // namespace vorn
