// Opening and closing the Cloudflare tile, and its reads: one at a time (the view's scanning flag
// guards), every 300 s while it is open; the last read stays with the panel when the tile closes.
#include "Vorn/cloudflare/CloudflarePanel.h"

#include "Platform/files/UserDefaults.h"
#include "Vorn/cloudflare/CloudflareClient.h"
#include "Vorn/cloudflare/CloudflareTile.h"
#include "Vorn/windows/DeskCore.h"

namespace vorn {

std::shared_ptr<CloudflarePanel> CloudflarePanel::make(const std::shared_ptr<DeskCore>& wm, RunLoop& loop) {
    auto panel = std::make_shared<CloudflarePanel>(loop);
    panel->wm_ = wm;
    panel->client = CloudflareClient::make(loop);
    std::weak_ptr<CloudflarePanel> weak = panel;
    wm->ownTileClosers[CloudflareTile::name] = [weak] {
        auto self = weak.lock();
        if (self && self->isOpen()) self->toggle();
    };
    return panel;
}

void CloudflarePanel::toggle() {
    auto wm = wm_.lock();
    if (!wm) return;
    std::weak_ptr<CloudflarePanel> weak = weak_from_this();
    if (tile) {
        if (timer) loop_.cancel(timer);
        timer = 0;
        wm->remove(tile->window->windowNumber());
        tile->window->orderOut();
        tile.reset();
        UserDefaults::standard().setBool(CloudflareTile::openDefault, false);
        return;
    }
    UserDefaults::standard().setBool(CloudflareTile::openDefault, true);
    auto opened = CloudflareTile::make();
    tile = opened;
    opened->view->onRefresh = [weak] {
        if (auto self = weak.lock()) self->refresh();
    };
    opened->view->snapshot = snapshot;
    opened->view->rebuild();
    wm->addNative(opened->window, CloudflareTile::name);
    refresh();
    if (timer) loop_.cancel(timer);
    timer = loop_.every(CloudflareTile::refreshEvery, [weak] {
        if (auto self = weak.lock()) self->refresh();
    });
}

void CloudflarePanel::refresh() {
    if (!tile || tile->view->scanning() || !client) return;
    tile->view->setScanning(true);
    std::weak_ptr<CloudflarePanel> weak = weak_from_this();
    client->fetch([weak](Cloudflare::Snapshot read) {
        auto self = weak.lock();
        if (!self) return;
        self->snapshot = std::make_shared<const Cloudflare::Snapshot>(std::move(read));
        if (!self->tile) return;
        self->tile->view->setScanning(false);
        self->tile->view->snapshot = self->snapshot;
        self->tile->view->rebuild();
    });
}

void CloudflarePanel::reopen() {
    if (!client) return;
    // The keychain is asked at start, off the main thread, so that the menu and the verbs find the
    // answer; the tile comes back when it answers that a token is stored.
    const bool wanted = !tile && UserDefaults::standard().boolFor(CloudflareTile::openDefault, false);
    std::weak_ptr<CloudflarePanel> weak = weak_from_this();
    client->tokenPresentThen([weak, wanted](bool present) {
        auto self = weak.lock();
        if (self && wanted && present && !self->tile) self->toggle();
    });
}

}  // namespace vorn
