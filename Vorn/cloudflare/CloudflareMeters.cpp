// The usage section's billing meters, fullest first: the meter's name, a bar of 20 cells lit to its
// level, used and included with a percentage, the cost text and (wide) the period; under them the
// partial line of refused usage sources or the footnote. A row opens the account's billing page.
#include "Vorn/cloudflare/CloudflareMeters.h"

#include <cmath>

#include "Platform/ui/URLOpener.h"
#include "Vorn/cloudflare/CloudflareView.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

using Cloudflare::Role;

// Columns are placed from both sides: name, level and usage from the left edge, cost and period
// back from the right. Rows share one height, and `t` walks down until the next one would reach
// the note's space.
void CloudflareMeters::draw(const Cloudflare::Snapshot& s, double x, double y, double w, double floor) {
    const auto order = Cloudflare::meterOrder(s.usage, s.plans);
    const auto cols = Cloudflare::meterColumns(w);
    const double A = cols.allowance, L = cols.level, O = cols.over, P = cols.period;
    struct Head {
        const char* title;
        double left, width;
    };
    std::vector<Head> heads = {
        {"ALLOWANCE", x, A}, {"LEVEL", x + A, L}, {"USED / INCLUDED", x + A + L + 12, A}, {"$ OVER", x + w - P - O, O}};
    if (cols.wide) heads.push_back({"PERIOD", x + w - P, P});
    for (const auto& h : heads)
        view_.text(h.title, CGRect(h.left, y, std::max(h.width - 6, 0.0), 14), 11,
                   CloudflareView::colour(Role::accent3), TextAlignment::left, false, false);

    const double h = Cloudflare::meterRowHeight(y, floor, int(order.size()));
    double t = y + 20;
    // Copied into each row's click handler, which runs long after this drawing and must not refer
    // to the snapshot.
    const std::string account = view_.accountId();
    const Color unlit = CloudflareView::colour(Role::text).withAlpha(0.08);
    for (const auto& m : order) {
        // The 18 points are kept for the note. Since `t` and `h` do not change on a skip, once one
        // meter fails to fit the later ones fail too. With the floor at 400 and rows of 24, the
        // last row can start at 358.
        if (t + h > floor - 18) continue;
        const Cloudflare::Level level = Cloudflare::level(m);
        const Color levelColour = level == Cloudflare::Level::over   ? CloudflareView::colour(Role::alert)
                                  : level == Cloudflare::Level::near ? CloudflareView::amber()
                                                                     : CloudflareView::colour(Role::primary);
        view_.text(m.product + " " + m.label, CGRect(x, t + 2, A - 8, 18), 14,
                   m.over() ? levelColour : CloudflareView::colour(Role::accent1), TextAlignment::left, false, false);
        // A level column too narrow for its cells draws none rather than cells of negative width.
        const double cell = (L - 57) / 20;
        // The 57 in the width is the 19 gaps of 3 points between 20 cells: a level column of 257
        // gives cells of 10, and 200 + 57 fills it exactly.
        if (cell > 0) {
            const int lit = Cloudflare::litCells(m);
            for (int i = 0; i < 20; ++i) {
                const CGRect rect(x + A + i * (cell + 3), t + (h - 14) / 2 - 1, cell, 14);
                const Color fill = i < lit ? levelColour : unlit;
                // Only the outer corners of the first and last cell are fully rounded, so the row
                // of cells reads as one bar with round ends.
                if (i == 0)
                    view_.box(rect, fill, 7, unsigned(minXMinYCorner | minXMaxYCorner));
                else if (i == 19)
                    view_.box(rect, fill, 7, unsigned(maxXMinYCorner | maxXMaxYCorner));
                else
                    view_.box(rect, fill, 2);
            }
        }
        view_.text(Cloudflare::meterReadout(m), CGRect(x + A + L + 12, t + 2, A - 6, 18), 14,
                   level != Cloudflare::Level::normal ? levelColour : CloudflareView::colour(Role::text),
                   TextAlignment::left, false, false);
        const bool rated = m.rate.has_value();
        // Colour tells whether a price is known: a meter over its allowance takes the level colour
        // if it has a rate and stays dim if it has none. Below the allowance a rated cost is
        // merely brighter, 0.75 against 0.45.
        const Color costColour = m.over() ? (rated ? levelColour : CloudflareView::colour(Role::text).withAlpha(0.45))
                                          : CloudflareView::colour(Role::text).withAlpha(rated ? 0.75 : 0.45);
        view_.text(m.cost(), CGRect(x + w - P - O, t + 2, O - 6, 18), m.over() ? 14 : 13, costColour,
                   TextAlignment::left, false, false);
        if (cols.wide)
            view_.text(m.period, CGRect(x + w - P, t + 3, P, 16), 11, CloudflareView::colour(Role::text).withAlpha(0.6),
                       TextAlignment::left, false, false);
        // The area begins 6 points left of the text, ends at the right edge and is a full row
        // high, so there is no dead gap between rows. The address is worked out at the click, and
        // if there is none nothing opens.
        view_.hits.emplace_back(CGRect(x - 6, t, w + 6, h), view_.weakly([account](CloudflareView& v) {
            if (auto url = Cloudflare::billingURL(v.origins, account)) URLOpener::open(*url);
        }));
        t += h;
    }
    const auto [note, partial] = Cloudflare::meterNote(s);
    // Follows 6 points under the last row but never starts below floor - 14, so its 14 points end
    // at the floor. Without meters `t` is still y + 20, which puts the note right under the
    // headings.
    view_.text(note, CGRect(x, std::min(floor - 14, t + 6), w, 14), 9,
               partial ? CloudflareView::amber() : CloudflareView::colour(Role::text).withAlpha(0.5),
               TextAlignment::left, false, false);
}

}  // namespace vorn
