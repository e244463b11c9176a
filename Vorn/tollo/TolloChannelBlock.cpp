// Two blocks of the panel's body: the scrolling list of rows under column titles, and the detail of
// one drilled channel (web link, listeners, requests, claims that need eyes, recent envelopes).
#include <cmath>

#include "Vorn/theme/Skin.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tollo/TolloView.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/tollo/PanelPaging.h"

namespace vorn {

namespace {
constexpr double kRowH = 22;
}

void TolloView::list(const std::string& key, const Tollo::Columns& columns, const std::vector<Row>& rows,
                     const std::string& empty, double x, double y, double w, double floor) {
    std::vector<double> xs;
    double sum = 0;
    for (const auto& [title, fraction] : columns) {
        xs.push_back(x + w * sum);
        text(title, CGRect(xs.back(), y, w * fraction - 6, 14), 11, colour(Tollo::Role::accent3), TextAlignment::left,
             false, false);
        sum += fraction;
    }
    const double top = y + 20;
    const Tollo::Page page = Tollo::page(int64_t(rows.size()), floor - top, kRowH, offsets[key]);
    offsets[key] = page.start;
    scrollRegion = ScrollRegion{key, CGRect(x - 6, top, w + 10, floor - top), kRowH};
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
        for (size_t i = 0; i < row.cells.size() && i < columns.size(); ++i)
            text(row.cells[i], CGRect(xs[i], t, w * columns[i].second - 8, 18), 15,
                 colour(i < row.colours.size() ? row.colours[i] : Tollo::Role::text), TextAlignment::left, false,
                 false);
        if (auto action = rowAction(row.action)) hits.emplace_back(CGRect(x - 6, t - 2, w + 6, 22), std::move(action));
    }
}

void TolloView::channel(const std::string& name, const std::optional<Tollo::Channel>& c, double x, double y, double w,
                        double floor, bool wide) {
    const std::string upper = UnicodeText::upper(name);
    if (!c) {
        text("#" + upper + " IS NOT IN THE DIRECTORY", CGRect(x, y, w, 20), 15, amber(), TextAlignment::left, false,
             false);
        return;
    }
    if (!c->known) {
        text("#" + upper + " DID NOT ANSWER \u2014 UNKNOWN, NOT QUIET", CGRect(x, y, w, 20), 15,
             colour(Tollo::Role::alert), TextAlignment::left, false, false);
        text(c->error.value_or("unreachable or truncated"), CGRect(x, y + 24, w, 16), 13, colour(Tollo::Role::text),
             TextAlignment::left, false, false);
        return;
    }
    const CGRect web(x + w - 150, y - 2, 150, 22);
    Skin::current().pill(*this, "OPEN IN WEB", web, colour(Tollo::Role::accent1), false);
    hits.emplace_back(web, weakly([name](TolloView& v) { v.openWeb(name); }));

    const Color label = colour(Tollo::Role::accent3);
    text("LISTENING", CGRect(x, y, 90, 14), 11, label, TextAlignment::left, false, false);
    const auto [listeners, anyHeld] = Tollo::listenerLine(*c);
    text(listeners, CGRect(x + 90, y - 1, w - 250, 16), 13, anyHeld ? colour(Tollo::Role::text) : amber(),
         TextAlignment::left, false, false);
    double top = y + 22;
    for (size_t i = 0; i < c->requests.size() && i < 3; ++i) {
        text("REQUEST", CGRect(x, top, 90, 14), 11, label, TextAlignment::left, false, false);
        text(Tollo::requestLine(c->requests[i]), CGRect(x + 90, top - 1, w - 96, 16), 13, colour(Tollo::Role::text),
             TextAlignment::left, false, false);
        top += 20;
    }
    for (const auto& claim : Tollo::eyeClaims(*c)) {
        text(UnicodeText::upper(claim.state), CGRect(x, top, 90, 14), 11, amber(), TextAlignment::left, false, false);
        text(Tollo::claimLine(claim), CGRect(x + 90, top - 1, w - 96, 16), 13, amber(), TextAlignment::left, false,
             false);
        top += 20;
    }
    const bool arrived = detail && detail->name == name;
    list("drill", Tollo::envelopeColumns(wide), Tollo::envelopeRows(name, *c, wide),
         arrived ? "NO ENVELOPES" : "READING #" + upper + "\u2026", x, top + 6, w, floor);
}

}  // namespace vorn
