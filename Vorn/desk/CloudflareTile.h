#pragma once
// The Cloudflare dashboard as a tile of the desk: its window and view while the panel is open.
#include <memory>

#include "Vorn/cloudflare/CloudflareView.h"
#include "Vorn/desk/TileWindow.h"

namespace vorn {

struct CloudflareTile {
    static constexpr const char* name = "VORN\u00b7CLOUDFLARE";
    static constexpr double refreshEvery = 300;
    static constexpr const char* openDefault = "cloudflare.open";

    std::shared_ptr<TileWindow> window;
    std::shared_ptr<CloudflareView> view;
};

}  // namespace vorn
