// The "BEFORE-AGENT" snapshot that `arrange` takes and `undo` recalls.
#include "Vorn/desk/TileProfileStore.h"
#include "Vorn/shell/Log.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

namespace {

constexpr char kUndoName[] = "BEFORE-AGENT";

}  // namespace

void WindowManager::snapshotBeforeAgent() {
    TileProfile profile = profiles->captureProfile(kUndoName);
    if (auto saved = TileProfileStore::save(profile); !saved) {
        // An older snapshot left in place would be recalled by `undo` as if it were this desk.
        TileProfileStore::remove(kUndoName);
        Log::warn("arrange: the BEFORE-AGENT snapshot was not saved \u2014 " + saved.error() + "; undo has nothing to recall");
    }
}

WindowManager::UndoOutcome WindowManager::recallBeforeAgent() {
    auto profile = TileProfileStore::read(kUndoName);
    if (!profile) return UndoOutcome::nothing;
    // Recalling a profile comes with the desk state's profiles.
    Log::info("interim: recallTileProfile(named: BEFORE-AGENT)");
    return UndoOutcome::failed;
}

}  // namespace vorn
