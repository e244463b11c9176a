// The Cloudflare tile and its reads: one at a time (the view's scanning flag guards), every 300 s
// while it is open; the last read stays with the panel when the tile closes.
#include "Vorn/cloudflare/CloudflarePanel.h"

#include "Platform/files/UserDefaults.h"
#include "Vorn/cloudflare/CloudflareClient.h"
#include "Vorn/cloudflare/CloudflareTile.h"

namespace vorn {

CloudflarePanel::CloudflarePanel(RunLoop& loop)
    : TilePanel(loop, {CloudflareTile::name, CloudflareTile::openDefault, CloudflareTile::refreshEvery}) {}

std::shared_ptr<CloudflarePanel> CloudflarePanel::make(const std::shared_ptr<DeskCore>& wm, RunLoop& loop) {
    auto panel = std::make_shared<CloudflarePanel>(loop);
    panel->client = CloudflareClient::make(loop);
    panel->attach(wm, panel);
    return panel;
}

std::shared_ptr<TermWindow> CloudflarePanel::openTile() {
    std::weak_ptr<CloudflarePanel> weak = weak_from_this();
    tile = CloudflareTile::make();
    tile->view->onRefresh = [weak] {
        if (auto self = weak.lock()) self->refresh();
    };
    tile->view->snapshot = snapshot;
    tile->view->rebuild();
    return tile->window;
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
