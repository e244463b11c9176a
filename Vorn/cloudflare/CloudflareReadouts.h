#pragma once
// The Cloudflare dashboard's week at a glance, drawn into the dashboard: the four readouts
// (requests, bandwidth, threats, visitors a day) and the daily request chart with the threats' share
// on top of each bar and a weekday caption under it.
#include "VornCore/cloudflare/Cloudflare.h"

namespace vorn {

class CloudflareView;

class CloudflareReadouts {
public:
    explicit CloudflareReadouts(CloudflareView& view) : view_(view) {}
    CloudflareReadouts(const CloudflareReadouts&) = delete;
    CloudflareReadouts& operator=(const CloudflareReadouts&) = delete;

    // The readouts at x, y, w, four across or two by two; returns the y under them.
    double readouts(const Cloudflare::Snapshot& s, double x, double y, double w, bool across);
    // The chart at x, y, w with bars `h` high (under a "REQUESTS · DAILY" strip with `label`); returns
    // the y under its captions, `y` when there is no traffic to draw.
    double chart(const Cloudflare::Snapshot& s, double x, double y, double w, double h, bool label);

private:
    CloudflareView& view_;
};

}  // namespace vorn
