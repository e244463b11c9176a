#pragma once
// The Cloudflare dashboard as a tile of the desk: a borderless tile window whose whole content is the
// dashboard view, 1400 × 820 when it opens, the view following the window's size.
#include <memory>

#include "Vorn/desk/TermWindow.h"
#include "Vorn/cloudflare/CloudflareView.h"

namespace vorn {

struct CloudflareTile {
    static constexpr const char* name = "VORN\u00b7CLOUDFLARE";
    static constexpr double refreshEvery = 300;
    static constexpr const char* openDefault = "cloudflare.open";

    std::shared_ptr<TermWindow> window;
    std::shared_ptr<CloudflareView> view;

    static std::shared_ptr<CloudflareTile> make();
};

}  // namespace vorn
