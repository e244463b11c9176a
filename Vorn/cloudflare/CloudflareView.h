#pragma once
// The Cloudflare dashboard: one snapshot of the account drawn in the console style and redrawn from
// scratch on every change (a new size, another section, the start or end of a read, a new
// snapshot). A header with the account and the read's state, then one of three states: the token
// could not be used (how to store one, and REFRESH), no snapshot yet (a pulsing scanning line), or
// the dashboard in its narrow or wide layout with section rails, readouts, the daily chart, the
// selected section's table or billing meters. The window manager sets the snapshot and the
// scanning flag and answers the refresh.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Vorn/cloudflare/CloudflareMeters.h"
#include "Vorn/cloudflare/CloudflareReadouts.h"
#include "Vorn/widgets/ConsolePanelView.h"
#include "VornCore/cloudflare/Cloudflare.h"
#include "VornCore/cloudflare/CloudflareDashboard.h"
#include "VornCore/cloudflare/CloudflareLinks.h"

namespace vorn {

class CloudflareView : public ConsolePanelView {
public:
    using Section = Cloudflare::Section;

    explicit CloudflareView(CGRect frame);

    std::shared_ptr<const Cloudflare::Snapshot> snapshot;
    bool scanning() const { return scanning_; }
    // Rebuilds when the flag changes.
    void setScanning(bool on);
    Section section() const { return section_; }
    // Stores the section under "cloudflare.section" every time; rebuilds only when it changed.
    void setSection(Section section);
    std::function<void()> onRefresh;

    // The language of the weekday captions; the user's by default.
    std::string locale;
    // Where the links lead (build settings).
    Cloudflare::Origins origins;

    // The selected section's area at x, y, w (down to `floor`), with its click regions.
    void table(const Cloudflare::Snapshot& s, double x, double y, double w, double floor);

    static Color colour(Cloudflare::Role role);
    // The account the links lead into: the snapshot's, empty without one.
    std::string accountId() const;
    // A click action that runs only while the dashboard lives (the blocks' regions too).
    Action weakly(std::function<void(CloudflareView&)> action) { return weaklyAs<CloudflareView>(std::move(action)); }

private:
    void drawPanel(double W, double H) override;
    Action opening(std::optional<std::string> url);
    Action refreshing();
    Action openingDashboard();
    void header(double W);
    void unlinked(double W, double H);
    void narrow(const Cloudflare::Snapshot& s, double W, double H);
    void wide(const Cloudflare::Snapshot& s, double W, double H);
    std::vector<std::pair<std::string, Tone>> sectionBlocks() const;
    void sectionHits(const std::vector<CGRect>& blocks);

    bool scanning_ = false;
    Section section_ = Section::zones;
    CloudflareReadouts readouts_;
    CloudflareMeters meters_;
};

}  // namespace vorn
