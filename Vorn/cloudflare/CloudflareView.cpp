#include "Vorn/cloudflare/CloudflareView.h"

#include "Vorn/desk/PanelFace.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

CloudflareView::CloudflareView(CGRect frame) {
    setFrame(frame);
    setWantsLayer(true);
}

void CloudflareView::setScanning(bool on) {
    if (scanning_ == on) return;
    scanning_ = on;
    rebuild();
}

void CloudflareView::rebuild() {
    ++rebuilds_;
    setNeedsDisplay();
}

std::vector<std::string> CloudflareView::lines() const {
    const std::string account = snapshot && snapshot->account ? snapshot->account->name : "CLOUDFLARE ACCOUNT";
    const std::string state = scanning_ ? "SCANNING\u2026" : snapshot ? "LINKED" : "STANDING BY";
    std::vector<std::string> out{account + "  \u00b7  " + state};
    if (!snapshot) return out;
    if (snapshot->denied.count("TOKEN")) {
        out.push_back("NO API TOKEN IN THE KEYCHAIN \u2014 ADD ONE WITH:");
        out.push_back("security add-generic-password -s CLOUDFLARE_API_TOKEN -a \"$USER\" -w");
        return out;
    }
    out.push_back(std::to_string(snapshot->zones.size()) + " ZONES  \u00b7  " + std::to_string(snapshot->workers.size()) +
                  " WORKERS  \u00b7  " + std::to_string(snapshot->pages.size()) + " PAGES  \u00b7  " +
                  std::to_string(snapshot->tunnels.size()) + " TUNNELS");
    for (const auto& [section, reason] : snapshot->denied) out.push_back(section + " \u2014 " + reason);
    return out;
}

void CloudflareView::draw(GraphicsContext& ctx, const CGRect&) {
    PanelFace{Theme::palette().ground, Theme::palette().primary, "CLOUDFLARE \u00b7 SUBSPACE RELAY", lines()}.draw(*this, ctx);
}

}  // namespace vorn
