// The "BEFORE-AGENT" snapshot that `arrange` takes and `undo` recalls.
#include "Vorn/control/DeskVerbs.h"

#include "Vorn/desk/TileProfileStore.h"
#include "Vorn/desk/TileProfiles.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn::DeskVerbs {

namespace {

constexpr char kUndoName[] = "BEFORE-AGENT";

}  // namespace

void snapshotBeforeAgent(DeskCore& wm) {
    if (auto saved = TileProfileStore::save(wm.tileProfiles->captureProfile(kUndoName), wm.tileProfiles->profileFolder()); !saved) {
        // An older snapshot left in place would be recalled by `undo` as if it were this desk.
        TileProfileStore::remove(kUndoName, wm.tileProfiles->profileFolder());
        Log::warn("arrange: the BEFORE-AGENT snapshot was not saved \u2014 " + saved.error() + "; undo has nothing to recall");
    }
}

UndoOutcome recallBeforeAgent(DeskCore& wm) {
    if (!TileProfileStore::read(kUndoName, wm.tileProfiles->profileFolder())) return UndoOutcome::nothing;
    return wm.tileProfiles->recallTileProfile(kUndoName) ? UndoOutcome::recalled : UndoOutcome::failed;
}

}  // namespace vorn::DeskVerbs
