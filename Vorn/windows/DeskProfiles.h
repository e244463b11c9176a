#pragma once
// What the window manager asks of the desk state around sleep and wake: a snapshot of the desk
// taken on entering dormancy, and the recovery that puts the desk back from it after the wake.
// Tests record the calls; the running program keeps a stand-in until the desk state keeps profiles.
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

// Until the desk state exists: a snapshot holding only its name, and a recovery with nothing to
// recall, so the wake sequence's own steps and lines run.
class StandInDeskProfiles final : public DeskProfiles {
public:
    TileProfile captureProfile(const std::string& name) override {
        TileProfile profile;
        profile.name = name;
        return profile;
    }
    void recoverDesk(const TileProfile&, const std::string&) override {}
};

}  // namespace vorn
