// The dashboard below the header. Narrow (under 1000 points): the section rail on the left, then the
// readouts, the daily chart and the selected section's table in one column. Wide: a left pane with
// the section rail on its right side, the readouts, a labelled chart, the inventory of all sections
// and the REFRESH and DASHBOARD pills; a right pane with the status rail and the table.
#include <cmath>

#include "Vorn/cloudflare/CloudflareView.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

using Cloudflare::Role;

namespace {

// Ends with a separator because both callers append to it: 3 zones, 5 workers and 2 pages give "3
// ZONES · 5 WORKERS · 2 PAGES · ".
std::string counts(const Cloudflare::Snapshot& s) {
    return std::to_string(s.zones.size()) + " ZONES \u00b7 " + std::to_string(s.workers.size()) + " WORKERS \u00b7 " +
           std::to_string(s.pages.size()) + " PAGES \u00b7 ";
}

}  // namespace

// Laid out from the top down: each block starts where the one above ended, and the table takes
// what is left down to `floor`. For H = 700 the footer starts at 638 and the floor is 632. The
// column begins at 120 and keeps 18 points free on the right.
void CloudflareView::narrow(const Cloudflare::Snapshot& s, double W, double H) {
    const double footTop = H - 62, floor = footTop - 6;
    const double K = Cloudflare::blockHeight(footTop);
    sectionHits(rail(14, 42, footTop, W - 28, cLav(), sectionBlocks(), cLav(), false, K));
    text(counts(s) + "SYNC " + timeOfDay(s.fetchedAt), CGRect(128, H - 28, W - 154, 14), 9,
         toColor(Theme::ink(toSRGB(cLav()))), TextAlignment::right, false, false);
    const double cw = W - 138;
    box(CGRect(120, 66, cw, 6), cOrange(), 3);
    double y1 = readouts_.readouts(s, 120, 78, cw, cw >= 460);
    // Keeps 200 points for the table and gives the chart the rest, up to 90. With the floor at 632
    // and y1 at 400 only 32 remain, so the chart is dropped and the table moves up into its place.
    const double h = std::min(floor - y1 - 200, 90.0);
    if (h >= 44) y1 = readouts_.chart(s, 120, y1, cw, h, false);
    table(s, 120, y1 + 4, cw, floor);
}

void CloudflareView::wide(const Cloudflare::Snapshot& s, double W, double H) {
    const double footTop = H - 62, floor = footTop - 6;
    const double K = Cloudflare::blockHeight(footTop);
    // `cu` is where the panes part, L the width of the left rail and P that of the left pane's
    // content. The right pane is placed from `cu`, and its content also ends 18 points before W.
    const auto [cu, L, P] = Cloudflare::panes(W);
    const Palette& palette = Theme::palette();

    // Left pane.
    sectionHits(rail(14, 42, footTop, L, cLav(), sectionBlocks(), cLav(), true, K));
    text("SUBSPACE RELAY NETWORK \u00b7 EDGE OPERATIONS", CGRect(26, H - 28, L - 126, 14), 9,
         toColor(Theme::ink(toSRGB(cLav()))), TextAlignment::left, false, false);
    box(CGRect(30, 66, P, 6), cOrange(), 3);
    double y1 = readouts_.readouts(s, 30, 78, P, false);
    // As in the narrow layout, but 250 points stay free for the inventory and the pills.
    const double h = std::min(floor - y1 - 250, 120.0);
    if (h >= 50) y1 = readouts_.chart(s, 30, y1, P, h, true);
    box(CGRect(30, y1, P, 20), toColor(palette.panel), 10);
    text("INVENTORY", CGRect(42, y1 + 1, P - 24, 18), 14, cLav(), TextAlignment::left, false, false);
    double rowY = y1 + 28;
    for (Section section : Cloudflare::allSections) {
        // The 40 points kept here are for the pills. With the floor at 632 the last row starts at
        // 568 or above, which leaves rowY at 592 at most, and 592 + 34 still fits.
        if (rowY + 24 > floor - 40) break;
        const bool selected = section == section_;
        if (selected) box(CGRect(30, rowY - 2, P, 22), colour(Role::primary).withAlpha(0.18), 4);
        text(std::string(Cloudflare::rawValue(section)), CGRect(36, rowY, P / 2, 18), 15,
             selected ? colour(Role::primary) : cOrange(), TextAlignment::left, false, false);
        const bool denied = Cloudflare::noAccess(section, s);
        text(denied ? "NO ACCESS" : Cloudflare::count(section, s), CGRect(P / 2 + 30, rowY, P / 2 - 8, 18), 15,
             denied ? amber() : colour(Role::text), TextAlignment::right, false, false);
        // The click area matches the highlight. It is 22 high in steps of 24, so neighbouring rows
        // never overlap.
        hits.emplace_back(CGRect(30, rowY - 2, P, 22), weakly([section](CloudflareView& v) { v.setSection(section); }));
        rowY += 24;
    }
    if (rowY + 34 <= floor) {
        // Two equal pills with 10 points between them: for P = 310 they are 150 wide, start at 30
        // and 190 and end with the pane at 340.
        const double pw = (P - 10) / 2;
        pill(scanning_ ? "SCANNING" : "REFRESH", CGRect(30, rowY + 8, pw, 26), cOrange(), scanning_, refreshing());
        pill("DASHBOARD", CGRect(40 + pw, rowY + 8, pw, 26), cLav(), false, openingDashboard());
    }

    // Right pane.
    const Color head = colour(Role::bandOrAlert);
    // The two lower blocks warn separately: one refused section is enough to turn EDGE amber,
    // while STATUS follows the tunnels.
    const Color edge = s.denied.empty() ? cLav() : amber();
    const Color status = Cloudflare::tunnelTrouble(s) ? amber() : cOrange();
    rail(cu + 8, 42, footTop, W - cu - 22, head,
         {{"RELAY", Tone{head, std::nullopt}}, {"EDGE", Tone{edge, std::nullopt}}, {"STATUS", Tone{status, std::nullopt}}},
         cOrange(), false, 60);
    text(counts(s) + UnicodeText::upper(palette.name) + " \u00b7 " + timeOfDay(s.fetchedAt),
         CGRect(cu + 122, H - 28, W - cu - 148, 14), 9, toColor(Theme::ink(toSRGB(head))), TextAlignment::right, false,
         false);
    box(CGRect(cu + 114, 66, W - cu - 132, 6), cOrange(), 3);
    table(s, cu + 114, 78, W - cu - 132, floor);
}

}  // namespace vorn
