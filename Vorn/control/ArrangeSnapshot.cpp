// The "BEFORE-AGENT" snapshot that `arrange` takes and `undo` recalls.
#include "Vorn/desk/TileProfileStore.h"
#include "Vorn/base/Log.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

namespace {

constexpr char kUndoName[] = "BEFORE-AGENT";

}  // namespace

void WindowManager::snapshotBeforeAgent() {
    if (auto saved = TileProfileStore::save(captureProfile(kUndoName), profileFolder()); !saved) {
        // An older snapshot left in place would be recalled by `undo` as if it were this desk.
        TileProfileStore::remove(kUndoName, profileFolder());
        Log::warn("arrange: the BEFORE-AGENT snapshot was not saved \u2014 " + saved.error() + "; undo has nothing to recall");
    }
}

WindowManager::UndoOutcome WindowManager::recallBeforeAgent() {
    if (!TileProfileStore::read(kUndoName, profileFolder())) return UndoOutcome::nothing;
    return recallTileProfile(kUndoName) ? UndoOutcome::recalled : UndoOutcome::failed;
}

}  // namespace vorn
