// The selected section's area: a header strip with the section's name, count and summary (its pill
// steps to the next section), then the billing meters for usage, or the section's table of linked
// rows, or a notice that the token may not read the section; rows that do not fit are summed up in a
// more-line, and refusals of a section that still has rows in a partial line.
#include <cmath>

#include "Platform/ui/URLOpener.h"
#include "Vorn/cloudflare/CloudflareView.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

using Cloudflare::Role;

// Draws top down and leaves early in three cases: usage hands its area to the meters, a section
// with refusals and no rows shows the notice, and a section with neither ends at the empty line.
// Each click region is added beside the drawing it belongs to, from the same coordinates, so a
// moved block needs its region moved too.
void CloudflareView::table(const Cloudflare::Snapshot& s, double x, double y, double w, double floor) {
    const Section section = section_;
    const std::string title = std::string(Cloudflare::rawValue(section)) + " \u00b7 " + Cloudflare::count(section, s);
    // The pill fits its title plus 40 of padding but takes at most 45 % of the width: at w = 800
    // it stops at 360, which leaves the rest for the summary bar.
    const double pw = std::min(measured(title, std::round(15 * k())) + 40, 0.45 * w);
    const Color pillColour = colour(Role::accent3), barColour = colour(Role::accent1).withAlpha(0.85);
    box(CGRect(x, y, pw, 24), pillColour, 12, unsigned(minXMinYCorner | minXMaxYCorner));
    box(CGRect(x + pw + 4, y, w - pw - 4, 24), barColour, 12, unsigned(maxXMinYCorner | maxXMaxYCorner));
    text(title, CGRect(x + 12, y + 3, pw - 20, 18), 15, toColor(Theme::ink(toSRGB(pillColour))), TextAlignment::left,
         false, false);
    text(Cloudflare::summary(section, s, clockNow()), CGRect(x + pw + 14, y + 3, w - pw - 26, 18), 14,
         toColor(Theme::ink(toSRGB(colour(Role::accent1)))), TextAlignment::right, false, false);
    // The next section is worked out at the click from the view's section at that moment, not from
    // the one drawn here.
    hits.emplace_back(CGRect(x, y, pw, 24),
                      weakly([](CloudflareView& v) { v.setSection(Cloudflare::nextSection(v.section())); }));

    const double c = y + 34;
    if (section == Section::usage) {
        meters_.draw(s, x, c, w, floor);
        return;
    }
    const auto denials = Cloudflare::denialLines(section, s);
    const bool wideTable = Cloudflare::wideTable(w);
    const auto rows = Cloudflare::rows(section, s, wideTable, origins, accountId(), clockNow());
    // Refusals alone do not bring up this notice: a section that still has rows goes on to the
    // table and mentions them in the partial line. At most three refusals are listed here.
    if (rows.empty() && !denials.empty()) {
        text("NO ACCESS \u2014 this token cannot read " + UnicodeText::lower(std::string(Cloudflare::rawValue(section))),
             CGRect(x, c, w, 20), 16, amber(), TextAlignment::left, false, false);
        text("Add to the token: " + Cloudflare::scope(section).need, CGRect(x, c + 26, w, 18), 13, colour(Role::text),
             TextAlignment::left, false, false);
        for (std::size_t i = 0; i < denials.size() && i < 3; ++i)
            text(denials[i], CGRect(x, c + 50 + 18 * double(i), w, 16), 11, colour(Role::text).withAlpha(0.6),
                 TextAlignment::left, true, false);
        return;
    }
    const auto columns = Cloudflare::columns(section, wideTable);
    // The left edge of each column is kept for the cells below, so titles and cells line up. A
    // column with fraction 0.5 at w = 600 moves the next one 300 to the right, while its text gets
    // 294, leaving a gap of 6.
    std::vector<double> lefts;
    double left = x;
    for (const auto& column : columns) {
        lefts.push_back(left);
        text(column.title, CGRect(left, c, column.fraction * w - 6, 14), 11, colour(Role::accent3), TextAlignment::left,
             false, false);
        left += column.fraction * w;
    }
    double r = c + 20;
    // The row count depends on the floor and on whether there are refusals, so both must be known
    // before the first row is drawn.
    const int shown = Cloudflare::rowsShown(r, floor, !denials.empty(), int(rows.size()));
    for (int i = 0; i < shown; ++i) {
        const auto& row = rows[std::size_t(i)];
        // Stops at the shorter of cells and columns; roles has no such test, so every row needs a
        // role for each cell drawn.
        for (std::size_t j = 0; j < row.cells.size() && j < columns.size(); ++j)
            text(row.cells[j], CGRect(lefts[j], r, columns[j].fraction * w - 6, 18), 15, colour(row.roles[j]),
                 TextAlignment::left, false, false);
        // The region is as high as the row step, so neighbours meet without overlap: a row at r =
        // 100 covers 98 to 120, the next one, at 122, starts at 120.
        hits.emplace_back(CGRect(x - 6, r - 2, w + 6, 22), opening(row.url));
        r += 22;
    }
    // With 30 rows and 12 shown this reads +18. The section is captured by value, so the click
    // opens the list this line was drawn for.
    if (shown < int(rows.size())) {
        text("+" + std::to_string(rows.size() - std::size_t(shown)) + " MORE ON THE DASHBOARD", CGRect(x, r, 260, 18),
             12, colour(Role::accent3), TextAlignment::left, false, false);
        hits.emplace_back(CGRect(x, r, 260, 18), weakly([section](CloudflareView& v) {
                              if (auto url = Cloudflare::moreURL(section, v.origins, v.accountId())) URLOpener::open(*url);
                          }));
        r += 22;
    }
    // Reached without refusals only, since an empty section with refusals has returned above; the
    // column titles stay visible over this line.
    if (rows.empty()) {
        text("NOTHING IN THIS SECTION", CGRect(x, r, w, 18), 15, colour(Role::text).withAlpha(0.5), TextAlignment::left,
             false, false);
        return;
    }
    // The line sits at the foot of the area unless the rows reach that far. With floor = 700, rows
    // ending at 500 put it at 682, and rows ending at 680 put it at 684, where its 16 still end at
    // the floor. Without 18 to spare it is left out.
    if (!denials.empty() && r + 18 <= floor) {
        std::string joined;
        for (const auto& line : denials) joined += (joined.empty() ? "" : " \u00b7 ") + line;
        text("PARTIAL \u2014 " + joined, CGRect(x, std::max(r + 4, floor - 18), w, 16), 11, amber(), TextAlignment::left,
             false, false);
    }
}

}  // namespace vorn
