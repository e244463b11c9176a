// Opening and closing the Cloudflare tile, and its reads: one at a time (the view's scanning flag
// guards), every 300 s while it is open; the last read stays with the window manager when it closes.
#include "Vorn/cloudflare/CloudflareTile.h"

#include "Platform/files/UserDefaults.h"
#include "Vorn/cloudflare/CloudflareClient.h"
#include "Vorn/windows/WindowManager.h"

namespace vorn {

void WindowManager::toggleCloudflare() {
    std::weak_ptr<WindowManager> weak = weak_from_this();
    if (cloudflare) {
        if (cloudflareTimer) loop_.cancel(cloudflareTimer);
        cloudflareTimer = 0;
        remove(cloudflare->window->windowNumber());
        cloudflare->window->orderOut();
        cloudflare.reset();
        UserDefaults::standard().setBool(CloudflareTile::openDefault, false);
        return;
    }
    UserDefaults::standard().setBool(CloudflareTile::openDefault, true);
    auto tile = CloudflareTile::make();
    cloudflare = tile;
    tile->view->onRefresh = [weak] {
        if (auto self = weak.lock()) self->refreshCloudflare();
    };
    tile->view->snapshot = cloudflareSnapshot;
    tile->view->rebuild();
    addNative(tile->window, CloudflareTile::name);
    refreshCloudflare();
    if (cloudflareTimer) loop_.cancel(cloudflareTimer);
    cloudflareTimer = loop_.every(CloudflareTile::refreshEvery, [weak] {
        if (auto self = weak.lock()) self->refreshCloudflare();
    });
}

void WindowManager::refreshCloudflare() {
    if (!cloudflare || cloudflare->view->scanning() || !cloudflareClient) return;
    cloudflare->view->setScanning(true);
    std::weak_ptr<WindowManager> weak = weak_from_this();
    cloudflareClient->fetch([weak](Cloudflare::Snapshot snapshot) {
        auto self = weak.lock();
        if (!self) return;
        self->cloudflareSnapshot = std::make_shared<const Cloudflare::Snapshot>(std::move(snapshot));
        if (!self->cloudflare) return;
        self->cloudflare->view->setScanning(false);
        self->cloudflare->view->snapshot = self->cloudflareSnapshot;
        self->cloudflare->view->rebuild();
    });
}

}  // namespace vorn
