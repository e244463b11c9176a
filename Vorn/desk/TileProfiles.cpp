// The named tile profiles: saving the live desk under a name, recalling a saved one onto the live
// displays, deleting one. Names are trimmed and checked the same way for all three, so a profile saved
// under a name with blanks around it is found again under that name, and a name that could bend a
// file name or a menu line is refused by each.
#include "Vorn/desk/TileProfileStore.h"
#include "Vorn/base/Log.h"
#include "Vorn/desk/TileProfiles.h"
#include "Vorn/windows/ConsoleWindows.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/desk/TileProfileName.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

std::string TileProfiles::profileFolder() const {
    return profilesDir.empty() ? TileProfileStore::dir() : profilesDir;
}

Result<void, std::string> TileProfiles::saveTileProfile(const std::string& name) {
    auto checked = TileProfileName::checked(name);
    if (!checked) {
        Log::warn("tile profile not saved: " + checked.error());
        return unexpected(checked.error());
    }
    const std::string& clean = *checked;
    if (clean.empty()) return {};
    auto saved = TileProfileStore::save(captureProfile(clean), profileFolder());
    if (!saved) {
        Log::warn("tile profile " + clean + " not saved: " + saved.error());
        return saved;
    }
    wm.consoleWindows->flash(UnicodeText::upper("PROFILE SAVED \u00B7 " + clean));
    Log::info("tile profile saved: " + clean);
    return {};
}

size_t TileProfiles::recallProfile(const TileProfile& profile, const std::string& name) {
    size_t recalled = 0;
    for (const auto& [key, entry] : profile.displays) {
        DisplayState* target = nullptr;
        if (auto it = wm.displays.find(key); it != wm.displays.end()) target = it->second.get();
        else if (profile.displays.size() == 1 && !wm.displayOrder.empty())
            if (auto first = wm.displays.find(wm.displayOrder.front()); first != wm.displays.end()) target = first->second.get();
        if (!target) continue;
        recall(entry, *target, name);
        ++recalled;
    }
    return recalled;
}

bool TileProfiles::recallTileProfile(const std::string& name) {
    auto checked = TileProfileName::checked(name);
    if (!checked) {
        Log::warn("tile profile not recalled: " + checked.error());
        return false;
    }
    const std::string& clean = *checked;
    auto profile = clean.empty() ? std::nullopt : TileProfileStore::read(clean, profileFolder());
    if (!profile) {
        Log::warn("tile profile " + clean + " not found");
        return false;
    }
    if (recallProfile(*profile, clean) == 0) {
        // Nothing of the desk matched: saying it was recalled would be false.
        Log::warn("tile profile " + clean + ": no display of the profile is here");
        return false;
    }
    wm.persist();
    wm.consoleWindows->flash(UnicodeText::upper("PROFILE \u00B7 " + clean));
    return true;
}

void TileProfiles::deleteTileProfile(const std::string& name) {
    auto clean = TileProfileName::checked(name).value_or("");
    if (clean.empty()) return;
    TileProfileStore::remove(clean, profileFolder());
    Log::info("tile profile deleted: " + clean);
}

}  // namespace vorn
