// The desk recovery after a restart or a wake: the live desk is compared with a saved profile by
// structure (which application tiles where), and where the two differ the profile is recalled onto
// each display it names, falling back to the main display for a one-display profile.
#include "Vorn/base/Log.h"
#include "Vorn/desk/TileProfiles.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

void TileProfiles::recoverDesk(const TileProfile& profile, const std::string& context) {
    if (wm.dormant) return;
    if (structureSignature(profile) == structureSignature(captureProfile("NOW"))) {
        Log::info(context + " recovery: desk intact");
        return;
    }
    Log::warn(context + " recovery: desk diverged from the saved snapshot \u2014 restoring");
    if (recallProfile(profile, "SAVED-DESK") == 0) {
        // Flashing "restored" when nothing came back would tell the user something false.
        Log::info(context + " recovery: no display of the snapshot is here");
        return;
    }
    wm.persist();
    wm.consoleWindows->flash("DESK RESTORED");
}

}  // namespace vorn
