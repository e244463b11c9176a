// The live desk as a tile profile: per display and workspace the layout kind, the tree with each
// tile named by its application, and the master-centre settings by leaf position. Nothing is
// written; the callers save it, embed it in the desk state or compare it.
#include <chrono>

#include "Vorn/desk/TileProfiles.h"
#include "Vorn/windows/DeskCore.h"
#include "VornCore/desk/ProfileCapture.h"
#include "VornCore/desk/TileProfileCoding.h"

namespace vorn {

std::shared_ptr<TileProfile::Node> TileProfiles::profileNode(const std::optional<DwindleTree::Snapshot>& snapshot) {
    return ProfileCapture::profileNode(snapshot ? &*snapshot : nullptr, [this](WindowID id) -> std::optional<TileProfile::Leaf> {
        auto it = wm.windows.find(id);
        if (it == wm.windows.end()) return std::nullopt;
        return TileProfile::Leaf{it->second.bundleID, it->second.appName, std::nullopt};
    });
}

TileProfile TileProfiles::captureProfile(const std::string& name) {
    TileProfile profile;
    profile.version = 1;
    profile.name = name;
    const auto wall = wm.loop().clock().wallNow().time_since_epoch();
    profile.savedAt = std::chrono::duration<double>(wall).count() - referenceDateUnixSeconds;
    for (const auto& [key, display] : wm.displays) {
        TileProfile::Display out;
        out.current = display->current;
        for (const auto& space : display->spaces) {
            TileProfile::Space s;
            s.layout = space->layoutKind == LayoutKind::masterCenter ? "masterCenter" : "dwindle";
            s.tree = profileNode(space->tree.snapshot());
            const MasterCenterLayout& m = space->master;
            s.master = ProfileCapture::master(space->tree.ids(), {m.leftFrac(), m.rightFrac(), m.centre, m.weights(),
                                                                  m.centreStacked, m.shape});
            out.spaces.push_back(std::move(s));
        }
        profile.displays[key] = std::move(out);
    }
    return profile;
}

std::vector<std::string> TileProfiles::structureSignature(const TileProfile& profile) {
    return ProfileCapture::structureSignature(profile);
}

}  // namespace vorn
