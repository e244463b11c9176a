// The CPU card: the overall load and core count, one bar per core coloured by its load, the
// performance levels and the die temperature; its bars and headline follow every metrics sample.
#include <algorithm>

#include "Platform/graphics/Layer.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/cards/CardGeometry.h"
#include "Vorn/cards/CPUCard.h"

#include "Vorn/cards/InfoCards.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/cards/CardRules.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {
// The height of the bar area; a load of 1 fills it.
constexpr double kBarArea = 74;

// The core count where no performance levels are known.
std::string logicalCores(size_t n) { return std::to_string(n) + " LOGICAL CORES"; }
}  // namespace

// Builds the card and keeps the bars, their host and the labels in members, which tick() then
// updates in place. Each call replaces them with those of the new card.
std::shared_ptr<View> CPUCard::view(double W) {
    const Metrics::Sample s = cards_.sample();
    auto view = cards_.card(W, 182, "CPU \u00b7 Cores");
    using K = CardTint::Kind;
    cpuHeadline = InfoCards::label(CardRules::cpuHeadline(s), Theme::display(15), CardTint::of(K::primary), CGRect(14, 128, W - 28, 20));
    view->addSubview(cpuHeadline);
    coreHost = std::make_shared<View>(CGRect(14, 34, W - 28, kBarArea));
    coreHost->setWantsLayer(true);
    coreHost->identifier = "cpu.bars";
    // Needs coreHost in place, since the bars are added to its layer and take their width from its
    // frame.
    placeCoreBars(s);
    view->addSubview(coreHost);
    std::vector<std::string> parts;
    // A level that cannot be read is skipped, so one level alone is still listed. A count of 8
    // with the name "Performance" reads "8 PERFORMANCE".
    for (int level : {0, 1})
        if (auto perf = cards_.readPerfLevel ? cards_.readPerfLevel(level) : std::nullopt)
            parts.push_back(std::to_string(perf->count) + " " + UnicodeText::upper(perf->name));
    std::string cores;
    for (const auto& p : parts) cores += (cores.empty() ? "" : " \u00b7 ") + p;
    auto coresLabel = InfoCards::label(parts.empty() ? logicalCores(s.cores.size()) : cores, Theme::display(11),
                            CardTint::of(K::text, 0.55), CGRect(14, 20, W - 150, 15));
    view->addSubview(coresLabel);
    // Kept only when the label shows the plain core count. With performance levels it is null,
    // which tells tick() to leave the label alone.
    cpuCores = parts.empty() ? coresLabel : nullptr;
    if (s.tempC)
        view->addSubview(InfoCards::label(std::to_string(AIUsage::roundHalfAway(*s.tempC)) + "\u00b0 DIE", Theme::display(11),
                               CardTint::accentAt(0), CGRect(W - 136, 20, 122, 15), TextAlignment::right));
    return view;
}

// Drops every layer in the host before adding new ones, so it can be called again when the number
// of cores changes. Only the fills go into coreBars, at the index of their core; the tracks behind
// them never change afterwards.
void CPUCard::placeCoreBars(const Metrics::Sample& s) {
    using K = CardTint::Kind;
    coreHost->layer()->removeAllSublayers();
    coreBars.clear();
    const double w = coreHost->frame().width();
    const size_t n = s.cores.size();
    const double barWidth = CardRules::coreBarWidth(w, n);
    for (size_t i = 0; i < n; ++i) {
        // Bars stand 3 points apart: at a width of 10 the third one starts at 2 * 13 = 26.
        const double x = double(i) * (barWidth + 3);
        auto track = Layer::make();
        track->setFrame(CGRect(x, 0, barWidth, kBarArea));
        track->cornerRadius = std::min(barWidth * 0.5, 2.0);
        track->backgroundColor = InfoCards::color(CardTint::of(K::text, 0.1));
        coreHost->layer()->addSublayer(track);
        // A load of 0.5 gives 37 points. The minimum of 2 keeps an idle core visible: 0.01 would
        // be only 0.74.
        const double h = std::max(s.cores[i] * kBarArea, 2.0);
        auto fill = Layer::make();
        fill->setFrame(flipIn(CGRect(x, 0, barWidth, h), kBarArea));
        fill->cornerRadius = track->cornerRadius;
        fill->backgroundColor = InfoCards::color(CardRules::coreTint(s.cores[i]));
        coreHost->layer()->addSublayer(fill);
        coreBars.push_back(fill);
    }
}

// Moves the existing bars to the new sample and rebuilds them only when the number of cores
// differs.
void CPUCard::tick() {
    // The members outlive a closed card, so coreHost alone does not show that the card is open.
    if (cards_.showing() != "cpu" || !coreHost || !cards_.metrics) return;
    const Metrics::Sample s = cards_.metrics();
    // A card opened before the first load sample (its processors not yet read) has no bars: they
    // come with the first sample that counts the cores.
    if (coreBars.size() != s.cores.size()) {
        placeCoreBars(s);
        if (cpuCores)
            cpuCores->setText(AttributedString(logicalCores(s.cores.size()),
                                               TextAttributes(Theme::display(11), InfoCards::color(CardTint::of(CardTint::Kind::text, 0.55)))));
    }
    if (cpuHeadline) {
        cpuHeadline->setText(AttributedString(CardRules::cpuHeadline(s),
                                              TextAttributes(Theme::display(15), InfoCards::color(CardTint::of(CardTint::Kind::primary)))));
    }
    const double h = coreHost ? coreHost->frame().height() : kBarArea;
    // The scope lasts until the end of the method, so it covers the changes to all bars.
    Transaction::Scope still(true);
    for (size_t i = 0; i < coreBars.size() && i < s.cores.size(); ++i) {
        Layer& fill = *coreBars[i];
        const CGRect was = fill.frame();
        const double height = std::max(h * s.cores[i], 2.0);
        // Only the height changes; x and width come from the old frame, so the bar stays on its
        // track. The minimum of 2 points matches placeCoreBars.
        fill.setFrame(flipIn(CGRect(was.minX(), 0, was.width(), height), h));
        fill.backgroundColor = InfoCards::color(CardRules::coreTint(s.cores[i]));
    }
    if (coreHost) coreHost->setNeedsDisplay();
}

}  // namespace vorn
