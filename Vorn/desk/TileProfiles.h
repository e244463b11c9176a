#pragma once
// The named tile profiles as a part of the desk: the live desk captured as a profile, saved under a
// name, recalled onto the live displays (binding windows by application), deleted; and the desk
// recovery that compares the live desk with a saved profile and recalls it where the two diverged
// (Vorn/desk/TileProfiles.cpp, CaptureProfile.cpp, Recall.cpp, RecoverDesk.cpp). Owned by the window
// manager and made with it; it is the manager's `DeskProfiles`. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vorn/windows/DeskProfiles.h"
#include "VornCore/Result.h"
#include "VornCore/desk/ProfileBinding.h"
#include "VornCore/desk/TileProfile.h"
#include "VornCore/layout/DwindleTree.h"

namespace vorn {

class DeskCore;
class DisplayState;

class TileProfiles final : public DeskProfiles {
public:
    explicit TileProfiles(DeskCore& wm) : wm(wm) {}
    TileProfiles(const TileProfiles&) = delete;
    TileProfiles& operator=(const TileProfiles&) = delete;

    // The desk whose displays the profiles capture and recall; it owns this part.
    DeskCore& wm;

    // The folder of named tile profiles (tests point it elsewhere); empty: ~/.config/vorn/layouts.
    std::string profilesDir;
    std::string profileFolder() const;
    // Capture (nothing written), save, recall by name, delete; names are trimmed.
    TileProfile captureProfile(const std::string& name) override;
    std::shared_ptr<TileProfile::Node> profileNode(const std::optional<DwindleTree::Snapshot>& snapshot);
    // Fails with the store's reason when the file was not written (then nothing is flashed).
    Result<void, std::string> saveTileProfile(const std::string& name);
    // False when the profile cannot be read or none of its displays is here.
    bool recallTileProfile(const std::string& name);
    void deleteTileProfile(const std::string& name);
    static std::vector<std::string> structureSignature(const TileProfile& profile);
    // Recalls each display entry of the profile onto the display of its key (a one-display profile
    // onto the main display when its own is missing); the number of entries recalled.
    size_t recallProfile(const TileProfile& profile, const std::string& name);
    // One display of a profile onto a live display, binding windows by application.
    void recall(const TileProfile::Display& profile, DisplayState& display, const std::string& profileName);
    std::vector<ProfileBinding::Candidate> recallCandidates(const DisplayState& display);
    // Compares the live desk with a saved profile and recalls it where they diverged.
    void recoverDesk(const TileProfile& profile, const std::string& context) override;
};

}  // namespace vorn
