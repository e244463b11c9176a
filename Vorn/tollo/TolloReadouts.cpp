// The blocks of the panel's body: the four readouts, the satellites strip, the table (the section
// bar over the section's body) and the scrolling list of rows under column titles.
#include <cmath>

#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tollo/TolloView.h"
#include "VornCore/cloudflare/Cloudflare.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {
// Equal to the height of a row's click area, so the areas of neighbouring rows meet without gap or
// overlap.
constexpr double kRowH = 22;
}

// Draws the readouts as one row of four or as two columns, each with a click area that switches to
// its section, and returns the y at which the next block starts.
double TolloView::readouts(const Tollo::Snapshot& s, double x, double y, double w, bool across) {
    const int c = across ? 4 : 2;
    // The gaps of 10 are taken off before dividing: a width of 470 with four columns gives (470 -
    // 30) / 4 = 110.
    const double cw = (w - (c - 1) * 10) / c;
    const auto all = Tollo::readouts(s);
    for (size_t i = 0; i < all.size(); ++i) {
        const auto& r = all[i];
        // Remainder and whole-number division give column and row; with two columns, index 3 lands
        // in column 1 of row 1.
        const double cx = x + (cw + 10) * double(i % c), cy = y + 50 * double(i / c);
        text(r.value, CGRect(cx, cy, cw, 28), 24, colour(r.valueColour), TextAlignment::left, false, false);
        text(r.label, CGRect(cx, cy + 28, cw, 14), 10, colour(r.labelColour), TextAlignment::left, false, false);
        hits.emplace_back(CGRect(cx, cy, cw, 44), weakly([section = r.section](TolloView& v) { v.setSection(section); }));
    }
    // The height follows from `across`, not from the list: 54 for one row, 104 for two. More than
    // four readouts would run into the block below.
    return y + 50 * (across ? 1 : 2) + 4;
}

double TolloView::satellites(const Tollo::Snapshot& s, double x, double y, double w) {
    // A missing list means the hub did not say, an empty one that there are none. The two get
    // different words and colours, and both return here, so the division by the count below cannot
    // meet zero.
    if (!s.satellites || s.satellites->empty()) {
        const bool unknown = !s.satellites;
        text(unknown ? "SATELLITES UNKNOWN \u2014 the hub did not list them" : "NO SATELLITES ENROLLED",
             CGRect(x, y, w, 16), 11, colour(unknown ? Tollo::Role::amber : Tollo::Role::dim), TextAlignment::left,
             false, false);
        return y + 24;
    }
    const auto& list = *s.satellites;
    const double n = double(list.size());
    // The satellites share the width evenly with gaps of 8: four of them on 608 get (608 - 24) / 4
    // = 146 each. There is no minimum, so a long list makes narrow boxes.
    const double cw = (w - (n - 1) * 8) / n;
    const auto host = Tollo::consoleHost(s.identity);
    const double t = clockNow();
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& sat = list[i];
        // The satellite whose host is that of the console stands out in the primary colour.
        // Without a known console host none does.
        const Color fill = host && sat.host == *host ? colour(Tollo::Role::primary)
                                                     : colour(Tollo::Role::accent1).withAlpha(0.85);
        const double px = x + (cw + 8) * double(i);
        box(CGRect(px, y, cw, 22), fill, 11);
        text(Tollo::satelliteLabel(sat, t, cw > 220), CGRect(px + 12, y + 3, cw - 24, 16), 13,
             toColor(Theme::ink(toSRGB(fill))), TextAlignment::left, false, false);
    }
    return y + 32;
}

// Draws the section bar, with a clickable cap on the left and the summary on the right, and below
// it the one body that fits the section. A drill counts only while the channels section is shown.
void TolloView::table(const Tollo::Snapshot& s, double x, double y, double w, double floor) {
    const bool drilled = section_ == Section::channels && drill;
    const std::string title =
        drilled ? "\u2039 CHANNELS" : std::string(rawValue(section_)) + " \u00b7 " + Tollo::count(section_, s);
    // Measured at the scaled, rounded font size, while the layout below stays in unscaled panel
    // points.
    const double t = measured(title, std::round(15 * k()));
    // The cap grows with its title but takes at most 45% of the width, so the summary keeps its
    // place: a title of 200 on a width of 400 gives min(240, 180) = 180.
    const double E = std::min(t + 40, 0.45 * w);
    const Color cap = colour(Tollo::Role::accent3);
    const Color bar = colour(Tollo::Role::accent1).withAlpha(0.85);
    box(CGRect(x, y, E, 24), cap, 12, minXMinYCorner | minXMaxYCorner);
    box(CGRect(x + E + 4, y, w - E - 4, 24), bar, 12, maxXMinYCorner | maxXMaxYCorner);
    text(title, CGRect(x + 12, y + 3, E - 20, 18), 15, toColor(Theme::ink(toSRGB(cap))), TextAlignment::left, false,
         false);

    const double clock = clockNow();
    std::optional<Tollo::Channel> drilledChannel;
    if (drilled) {
        // The detail from the drill poll wins, but only if it belongs to the drilled channel.
        // Until it arrives the radar's entry stands in, and if the radar lacks the channel too,
        // the block is drawn without one.
        if (detail && detail->name == *drill)
            drilledChannel = detail;
        else if (const Tollo::Channel* found = s.channel(*drill))
            drilledChannel = *found;
    }
    std::string sub;
    if (drilled) {
        sub = "#" + UnicodeText::upper(*drill);
        if (drilledChannel && drilledChannel->lastSeq) sub += " \u00b7 SEQ " + std::to_string(*drilledChannel->lastSeq);
        sub += " \u00b7 LAST " + Cloudflare::ago(drilledChannel ? drilledChannel->lastAt : std::nullopt, clock);
    } else {
        sub = Tollo::summary(section_, s, clock);
    }
    text(sub, CGRect(x + E + 14, y + 3, w - E - 26, 18), 14, toColor(Theme::ink(toSRGB(bar))), TextAlignment::right,
         false, false);
    hits.emplace_back(CGRect(x, y, E, 24), weakly([](TolloView& v) {
                          // The drill is read when the click comes, not when the bar is drawn:
                          // from a drilled channel the cap leads back to the list, otherwise on to
                          // the next section.
                          if (v.drill) {
                              v.drill.reset();
                              v.rebuild();
                          } else {
                              v.setSection(Tollo::nextSection(v.section_));
                          }
                      }));

    const double top = y + 34;
    const bool wide = w >= Tollo::wideFrom;
    if (section_ == Section::needs) {
        needsBlock_.draw(s, x, top, w, floor);
    } else if (drilled) {
        channelBlock_.draw(*drill, drilledChannel, x, top, w, floor, wide);
    } else if (section_ == Section::roster && !s.actors) {
        text("ROSTER UNKNOWN \u2014 the hub's registry did not answer (this is not \"no seats\")", CGRect(x, top, w, 20),
             15, amber(), TextAlignment::left, false, false);
    } else {
        list(std::string(rawValue(section_)), Tollo::columns(section_, wide), Tollo::rows(section_, s, wide, clock),
             "NOTHING IN THIS SECTION", x, top, w, floor);
    }
}

void TolloView::list(const std::string& key, const Tollo::Columns& columns, const std::vector<Row>& rows,
                     const std::string& empty, double x, double y, double w, double floor) {
    // The left edge of each column, summed from the fractions before it: fractions 0.25 and 0.5 on
    // a width of 400 put the columns at x and x + 100.
    std::vector<double> xs;
    double sum = 0;
    for (const auto& [title, fraction] : columns) {
        xs.push_back(x + w * sum);
        text(title, CGRect(xs.back(), y, w * fraction - 6, 14), 11, colour(Tollo::Role::accent3), TextAlignment::left,
             false, false);
        sum += fraction;
    }
    const double top = y + 20;
    // Rows start 20 points below the titles. The counter sits on the title line, so unlike in the
    // needs block it costs the rows no room.
    const Tollo::Page page =
        scroll.page(key, int64_t(rows.size()), floor - top, kRowH, CGRect(x - 6, top, w + 10, floor - top));
    if (page.counter)
        text(page.counterText(), CGRect(x + w - 140, y, 140, 14), 11, colour(Tollo::Role::primary),
             TextAlignment::right, false, false);
    if (rows.empty())
        text(empty, CGRect(x, top, w, 18), 15, colour(Tollo::Role::text).withAlpha(0.55), TextAlignment::left, false,
             false);
    const int64_t end = std::min<int64_t>(page.start + page.visible, int64_t(rows.size()));
    for (int64_t j = page.start; j < end; ++j) {
        const Row& row = rows[size_t(j)];
        const double t = top + kRowH * double(j - page.start);
        // Stops at the shorter of cells and columns, since `xs` and `columns` are indexed by the
        // same i. A cell without a colour of its own takes the text colour.
        for (size_t i = 0; i < row.cells.size() && i < columns.size(); ++i)
            text(row.cells[i], CGRect(xs[i], t, w * columns[i].second - 8, 18), 15,
                 colour(i < row.colours.size() ? row.colours[i] : Tollo::Role::text), TextAlignment::left, false,
                 false);
        // A row without an action gives an empty function and gets no click area.
        if (auto action = rowAction(row.action)) hits.emplace_back(CGRect(x - 6, t - 2, w + 6, 22), std::move(action));
    }
}

}  // namespace vorn
