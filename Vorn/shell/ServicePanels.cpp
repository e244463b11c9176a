// The parts the window manager is made with (the tile profiles, the drags and the healing among
// them), built here where every folder they come from is in reach, and the service panels' return at start: each panel that was
// open when the program last ran comes back only when its service can be reached (a Cloudflare
// token is stored; this machine is enrolled with a fleet-comms hub). The stored choice stays as it
// was otherwise.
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
#include "Vorn/tiling/DeskDrags.h"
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

}  // namespace

void WindowManager::makeServiceClients() {
    auto documents = std::make_shared<ViewerDocumentOpener>(weak_from_this());
    // The user's actions, one for every part that runs them; the workspace switch is the desk's own.
    userActions = std::make_shared<ShellUserActions>(weak_from_this());
    workspaces->actions = userActions;
    auto consoles = std::make_shared<DeskConsoleWindows>(*this, userActions);
    consoleWindows = consoles;
    tileProfiles = std::make_shared<TileProfiles>(*this);
    profiles = tileProfiles;
    drags = std::make_shared<DeskDrags>(*this);
    healing = std::make_shared<DeskHealing>(*this);
    health = healing;
    agentHooks = std::make_shared<DeskAgents>(loop_, std::make_unique<DeskAgentWindows>(*this, documents));
    navigation = std::make_shared<DeskNavigation>(*this, userActions);
    auto serviceParts = std::make_shared<DeskServiceParts>(shared_from_this(), loop_);
    services = serviceParts;
    serviceParts->tolloPanel->documents = documents;
    consoles->readings = serviceParts->readings;
    deskTiles = std::make_shared<DeskTiles>(*this);
    ownTiles = deskTiles;
    // The document viewer: what the doctor reports of it, and where the fleet-comms panel opens an
    // envelope.
    std::weak_ptr<WindowManager> weak = weak_from_this();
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
    armRing = [weak] {
        if (auto wm = weak.lock()) wm->navigation->ring().armZire();
    };
    // The look switches the menu and the configuration apply reach.
    looks = std::make_shared<DeskLooks>(weak);
    themeHost = looks.get();
}

}  // namespace vorn
