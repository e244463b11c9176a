/*
 * Builds the tile in order: the window, then a view with the same frame, which becomes the
 * window's content.
 */
#include "Vorn/cloudflare/CloudflareTile.h"

namespace vorn {

std::shared_ptr<CloudflareTile> CloudflareTile::make() {
    auto tile = std::make_shared<CloudflareTile>();
    tile->window = TermWindow::make(CGRect(0, 0, 1400, 820), name);
    tile->view = std::make_shared<CloudflareView>(CGRect(0, 0, 1400, 820));
    tile->window->setContentView(tile->view);
    return tile;
}

}  // namespace vorn
