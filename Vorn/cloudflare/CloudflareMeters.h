#pragma once
// The Cloudflare dashboard's usage section, drawn into the dashboard: the billing meters fullest
// first (name, a bar of 20 cells lit to the meter's level, used and included, the cost and, wide,
// the period), then the partial line of refused usage sources or the footnote. A row opens the
// account's billing page.
#include "VornCore/cloudflare/Cloudflare.h"

namespace vorn {

class CloudflareView;

class CloudflareMeters {
public:
    explicit CloudflareMeters(CloudflareView& view) : view_(view) {}
    CloudflareMeters(const CloudflareMeters&) = delete;
    CloudflareMeters& operator=(const CloudflareMeters&) = delete;

    // Draws at x, y, w down to `floor`; the meters that do not fit are left out.
    void draw(const Cloudflare::Snapshot& s, double x, double y, double w, double floor);

private:
    CloudflareView& view_;
};

}  // namespace vorn
