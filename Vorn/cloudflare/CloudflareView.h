#pragma once
// The Cloudflare tile's content: what the desk hands it (the last snapshot, whether a read runs) and
// the refresh it asks for. Until the full dashboard is drawn here, it shows the account line, the
// read's state, the token hint when no token is stored, and the inventory counts.
#include <functional>
#include <memory>

#include "Platform/ui/View.h"
#include "VornCore/cloudflare/Cloudflare.h"

namespace vorn {

class CloudflareView : public View {
public:
    explicit CloudflareView(CGRect frame);
    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;

    std::shared_ptr<const Cloudflare::Snapshot> snapshot;
    bool scanning() const { return scanning_; }
    // Rebuilds when the flag changes.
    void setScanning(bool on);
    std::function<void()> onRefresh;
    // Redraws the whole dashboard from `snapshot` and `scanning`.
    void rebuild();
    int rebuilds() const { return rebuilds_; }
    // The lines the face shows now.
    std::vector<std::string> lines() const;

private:
    bool scanning_ = false;
    int rebuilds_ = 0;
};

}  // namespace vorn
