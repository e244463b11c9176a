#include "Platform/desk/TCCPreflight.h"

#include "Platform/desk/Desk.h"

namespace vorn::TCCPreflight {

std::optional<int> accessPreflight(const std::string& service) {
    // The desk models the one service the application asks about.
    if (service != "kTCCServiceDeveloperTool") return std::nullopt;
    switch (Desk::current()->developerTools()) {
        case Desk::DeveloperTools::granted: return 0;
        case Desk::DeveloperTools::missing: return 1;
        case Desk::DeveloperTools::unavailable: break;
    }
    return std::nullopt;
}

}  // namespace vorn::TCCPreflight
