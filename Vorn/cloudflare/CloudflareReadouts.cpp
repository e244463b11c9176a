// The week's four readouts (requests, bandwidth, threats, visitors a day) and the daily request chart
// with the threats' share on top of each bar and a weekday caption under it.
#include "Vorn/cloudflare/CloudflareReadouts.h"

#include "Vorn/cloudflare/CloudflareView.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

using Cloudflare::Role;

// Lays the four cells out with Cloudflare::readoutCell, by index, so the order of the items array
// below is the order on screen. The y it returns comes from Cloudflare::readoutsBottom and depends
// only on y and `across`, not on what the cells hold.
double CloudflareReadouts::readouts(const Cloudflare::Snapshot& s, double x, double y, double w, bool across) {
    const Cloudflare::Totals week = s.week();
    const int64_t days = int64_t(s.traffic.size());
    struct Readout {
        const char* label;
        std::string value;
        Color colour;
    };
    // With no traffic days the visitors figure is 0, which also keeps the division from running on
    // zero. The threats label keeps the lavender of a quiet week at 0 and turns amber from the
    // first threat on.
    const Readout items[] = {
        {"REQUESTS \u00b7 7D", Cloudflare::count(week.requests), CloudflareView::colour(Role::primary)},
        {"BANDWIDTH \u00b7 7D", Cloudflare::bytes(week.bytes), view_.cLav()},
        {"THREATS \u00b7 7D", Cloudflare::count(week.threats),
         week.threats < 1 ? view_.cLav() : CloudflareView::amber()},
        {"VISITORS / DAY", Cloudflare::count(days > 0 ? week.uniques / days : 0), view_.cOrange()},
    };
    for (int i = 0; i < 4; ++i) {
        const Cloudflare::Box cell = Cloudflare::readoutCell(i, x, y, w, across);
        view_.text(items[i].value, CGRect(cell.x, cell.y, cell.w, 28), 24, CloudflareView::colour(Role::text),
                   TextAlignment::left, false, false);
        view_.text(items[i].label, CGRect(cell.x, cell.y + 28, cell.w, 14), 10, items[i].colour, TextAlignment::left,
                   false, false);
    }
    return Cloudflare::readoutsBottom(y, across);
}

// With `label` the bars start 28 lower, the 20 high strip plus a gap of 8. For y = 100 and h = 120
// they begin at 128, and the returned y is 128 + 120 + 24 = 272, the last 24 being room for the
// captions.
double CloudflareReadouts::chart(const Cloudflare::Snapshot& s, double x, double y, double w, double h, bool label) {
    if (s.traffic.empty()) return y;
    double top = y;
    if (label) {
        view_.box(CGRect(x, y, w, 20), toColor(Theme::palette().panel), 10);
        view_.text("REQUESTS \u00b7 DAILY", CGRect(x + 12, y + 1, w - 24, 18), 14, view_.cLav(), TextAlignment::left,
                   false, false);
        top = y + 28;
    }
    const auto bars = Cloudflare::chartBars(s.traffic, x, top, w, h);
    // One corner radius, taken from the first bar's width, serves the whole chart; front() may not
    // be called on an empty list, hence the test.
    const double radius = bars.empty() ? 0 : Cloudflare::chartRadius(bars.front().bar.w);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& b = bars[i];
        view_.box(CGRect(b.bar.x, b.bar.y, b.bar.w, b.bar.h),
                  b.newest ? CloudflareView::colour(Role::primary) : view_.cLav().withAlpha(0.85), radius);
        if (b.threats)
            view_.box(CGRect(b.threats->x, b.threats->y, b.threats->w, b.threats->h), CloudflareView::amber(), radius);
        // Bar i is matched with traffic day i by position alone, so chartBars has to keep the
        // order of the days and return no more bars than there are days.
        const auto& day = s.traffic[i];
        view_.text(Cloudflare::dayCaption(day.date, day.totals.requests, view_.locale),
                   CGRect(b.caption.x, b.caption.y, b.caption.w, b.caption.h), 9,
                   CloudflareView::colour(Role::text).withAlpha(0.6), TextAlignment::center, false, false);
    }
    return top + h + 24;
}

}  // namespace vorn
