// The desk put together: the window manager made with the parts that come from every folder above
// its own (the consoles' part, the tile profiles, the drags and the healing, the agent side, the
// navigation, the services, the own tiles, the looks), each handed what it uses.
#include "Vorn/shell/DeskAssembly.h"

#include "Platform/ui/Window.h"
#include "Vorn/agentdesk/DeskAgentWindows.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/control/DeskVerbs.h"
#include "Vorn/console/DeskConsoleWindows.h"
#include "Vorn/control/DoctorProbes.h"
#include "Vorn/desk/DeskLooks.h"
#include "Vorn/desk/DocumentOpener.h"
#include "Vorn/desk/TileProfiles.h"
#include "Vorn/documents/DocumentViewer.h"
#include "Vorn/ring/DeskNavigation.h"
#include "Vorn/ring/RingNav.h"
#include "Vorn/shell/ShellUserActions.h"
#include "Vorn/tiles/DeskServiceParts.h"
#include "Vorn/tiles/DeskTiles.h"
#include "Vorn/tollo/TolloPanel.h"
#include "Vorn/windows/DeskDrags.h"
#include "Vorn/tiling/DeskHealing.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

namespace {

// The document viewer as the fleet-comms panel and the agent side open a file: beside the focused
// tile, as the `show` verb with no anchors; nothing once the manager is gone.
class ViewerDocumentOpener final : public DocumentOpener {
public:
    explicit ViewerDocumentOpener(std::weak_ptr<WindowManager> wm) : wm_(std::move(wm)) {}
    void openDocument(const std::string& path) override {
        if (auto wm = wm_.lock()) (void)DeskVerbs::showDocument(*wm, path, {}, DocPlacement::right);
    }

private:
    std::weak_ptr<WindowManager> wm_;
};

// The parts the manager is made with, before its first display sync (which makes each display's
// console through the consoles' part).
void makeParts(WindowManager& wm) {
    RunLoop& loop = wm.loop();
    auto documents = std::make_shared<ViewerDocumentOpener>(wm.weak_from_this());
    // The user's actions, one for every part that runs them; the workspace switch is the desk's own.
    wm.userActions = std::make_shared<ShellUserActions>(wm.weak_from_this());
    wm.workspaces->cycler.actions = wm.userActions;
    auto consoles = std::make_shared<DeskConsoleWindows>(wm, wm.userActions);
    wm.consoleWindows = consoles;
    wm.tileProfiles = std::make_shared<TileProfiles>(wm);
    wm.profiles = wm.tileProfiles;
    wm.drags = std::make_shared<DeskDrags>(wm);
    wm.healing = std::make_shared<DeskHealing>(wm);
    wm.health = wm.healing;
    wm.agentHooks = std::make_shared<DeskAgents>(loop, std::make_unique<DeskAgentWindows>(wm, documents));
    wm.navigation = std::make_shared<DeskNavigation>(wm, wm.userActions);
    auto serviceParts = std::make_shared<DeskServiceParts>(wm.shared_from_this(), loop);
    wm.services = serviceParts;
    serviceParts->tolloPanel->documents = documents;
    consoles->readings = serviceParts->readings;
    wm.deskTiles = std::make_shared<DeskTiles>(wm);
    wm.ownTiles = wm.deskTiles;
    // The document viewer: what the doctor reports of it.
    std::weak_ptr<WindowManager> weak = wm.weak_from_this();
    serviceParts->doctorProbes = std::make_shared<DoctorProbes>();
    DoctorProbes& doctorProbes = *serviceParts->doctorProbes;
    doctorProbes.viewerOpen = [weak] {
        auto wm = weak.lock();
        return wm && wm->deskTiles->docViewer != nullptr;
    };
    doctorProbes.viewerDocument = [weak] {
        auto wm = weak.lock();
        const auto& viewer = wm ? wm->deskTiles->docViewer : nullptr;
        return viewer && viewer->url ? *viewer->url : std::string();
    };
    // A reloaded configuration re-arms the action ring.
    wm.armRing = [weak] {
        if (auto wm = weak.lock()) wm->navigation->ring().armZire();
    };
    // The look switches the menu and the configuration apply reach.
    wm.looks = std::make_shared<DeskLooks>(weak);
    wm.themeHost = wm.looks.get();
}

}  // namespace

std::shared_ptr<WindowManager> DeskAssembly::make(RunLoop& loop) {
    return WindowManager::make(loop, makeParts);
}

}  // namespace vorn
