// The service panels' clients and their return at start: each panel that was open when the program
// last ran comes back only when its service can be reached (a Cloudflare token is stored; this
// machine is enrolled with a fleet-comms hub). The stored choice stays as it was otherwise.
#include "Platform/files/UserDefaults.h"
#include "Vorn/cloudflare/CloudflareClient.h"
#include "Vorn/control/DoctorProbes.h"
#include "Vorn/cloudflare/CloudflareTile.h"
#include "Vorn/documents/DocumentViewer.h"
#include "Vorn/desk/TolloTile.h"
#include "Vorn/usage/AIUsageService.h"
#include "Vorn/tollo/TolloClient.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void WindowManager::makeServiceClients() {
    cloudflareClient = CloudflareClient::make(loop_);
    tolloClient = TolloClient::make(loop_);
    aiUsage = AIUsageService::make(loop_);
    doctorProbes = std::make_shared<DoctorProbes>();
    // The document viewer: what the doctor reports of it, and where the fleet-comms panel opens an
    // envelope.
    std::weak_ptr<WindowManager> weak = weak_from_this();
    doctorProbes->viewerOpen = [weak] {
        auto wm = weak.lock();
        return wm && wm->docViewer != nullptr;
    };
    doctorProbes->viewerDocument = [weak] {
        auto wm = weak.lock();
        return wm && wm->docViewer && wm->docViewer->url ? *wm->docViewer->url : std::string();
    };
    showDocumentPath = [weak](const std::string& path) {
        if (auto wm = weak.lock()) (void)wm->showDocument(path, {}, DocPlacement::right);
    };
}

void WindowManager::reopenServicePanels() {
    const UserDefaults& defaults = UserDefaults::standard();
    if (cloudflareClient) {
        // The keychain is asked at start, off the main thread, so that the menu and the verbs find
        // the answer; the tile comes back when it answers that a token is stored.
        const bool reopen = !cloudflare && defaults.boolFor(CloudflareTile::openDefault, false);
        std::weak_ptr<WindowManager> weak = weak_from_this();
        cloudflareClient->tokenPresentThen([weak, reopen](bool present) {
            auto wm = weak.lock();
            if (wm && reopen && present && !wm->cloudflare) wm->toggleCloudflare();
        });
    }
    if (!tollo && defaults.boolFor(TolloTile::openDefault, false) && TolloClient::enrolled()) toggleTollo();
}

}  // namespace vorn
