#include "Platform/desk/TCCPreflight.h"

#include <thread>

#include "Platform/desk/SystemCapabilities.h"

namespace vorn::TCCPreflight {

std::optional<int> accessPreflight(const std::string& service) {
    // System audio capture needs no consent here: any client of the user's sound server may record
    // its outputs' monitors.
    if (service == "kTCCServiceAudioCapture") return 0;
    // The desk models the one other service the application asks about.
    if (service != "kTCCServiceDeveloperTool") return std::nullopt;
    auto capabilities = SystemCapabilities::current();
    switch (capabilities ? capabilities->developerTools() : SystemCapabilities::DeveloperTools::unavailable) {
        case SystemCapabilities::DeveloperTools::granted: return 0;
        case SystemCapabilities::DeveloperTools::missing: return 1;
        case SystemCapabilities::DeveloperTools::unavailable: break;
    }
    return std::nullopt;
}

bool accessRequest(const std::string& service, std::function<void(bool)> done) {
    if (service != "kTCCServiceAudioCapture" || !done) return false;
    std::thread([done = std::move(done)] { done(true); }).detach();
    return true;
}

}  // namespace vorn::TCCPreflight
