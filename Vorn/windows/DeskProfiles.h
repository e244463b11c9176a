#pragma once
// What the window manager asks of the desk state around sleep and wake: a snapshot of the desk
// taken on entering dormancy, and the recovery that puts the desk back from it after the wake.
// Tests record the calls through it; the running program uses the window manager's own operations.
#include <string>

#include "VornCore/desk/TileProfile.h"

namespace vorn {

class DeskProfiles {
public:
    virtual ~DeskProfiles() = default;
    // A snapshot of the current desk under `name`; no side effects.
    virtual TileProfile captureProfile(const std::string& name) = 0;
    // Puts the desk back as the profile has it where the live desk diverged; `context` names the
    // occasion in its log lines.
    virtual void recoverDesk(const TileProfile& profile, const std::string& context) = 0;
};

}  // namespace vorn
