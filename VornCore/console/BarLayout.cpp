/*
 * Squeezes a top bar that is too wide for its display in two stages: the pills shrink together
 * first, then parts are removed until the rest fits. fit starts from the natural widths and the
 * switched-off names, and returns early with an empty log line when there is room. Otherwise one
 * fraction sets the widths once, and the drop stage only subtracts from the running totals; it
 * never widens the pills that remain.
 */
#include "VornCore/console/BarLayout.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {
// Sums of squeezed widths equal the bar's width exactly on paper but not always in doubles; a bar
// that fits to within this keeps its item.
constexpr double kFitTolerance = 1e-6;

// The order optional widgets drop in, after the code label, with their log names.
struct Drop {
    BarLayout::Item item;
    const char* log;
};
// Clock, temp, mem and cpu are absent from this table, so fit never drops them for lack of room.
constexpr std::array<Drop, 5> kDrops{{{BarLayout::weather, ", WX off"},
                                      {BarLayout::ssd, ", SSD off"},
                                      {BarLayout::wf, ", WF off"},
                                      {BarLayout::ai, ", AI off"},
                                      {BarLayout::stardate, ", stardate off"}}};
}  // namespace

std::string BarLayout::switchName(Item item) {
    switch (item) {
        case clock: return "time";
        case stardate: return "date";
        case weather: return "weather";
        case ai: return "ai";
        case temp: return "temp";
        case ssd: return "ssd";
        case wf: return "wf";
        case mem: return "mem";
        case cpu: return "cpu";
        default: return "";
    }
}

BarLayout BarLayout::fit(double W, double R, const std::set<std::string>& off) {
    BarLayout b;
    for (int i = 0; i < itemCount; ++i) {
        auto item = static_cast<Item>(i);
        b.shown[i] = item == app || item == layout || !off.contains(switchName(item));
    }
    auto rowSum = [&b] {
        double sum = cogWidth + spacing;
        for (int i = clock; i < itemCount; ++i)
            if (b.shown[i]) sum += b.width[i] + spacing;
        return sum;
    };
    double head = R + elbowArm + 22;
    double need = head + natural[app] + natural[layout] + 8 + codeWidth + rowSum();
    if (!(W < need)) return b;  // NaN widths fit: nothing to squeeze against

    double slack = 0;
    for (int i = 0; i < itemCount; ++i) slack += std::max(natural[i] - minimum[i], 0.0);
    // With every widget on and R = 100, need is 1834 and slack 432, so W = 1618 gives 216 / 432 =
    // 0.5 and app shrinks from 300 to 230. The cap at 1 stops a pill going below its minimum.
    b.fraction = slack > 0 ? std::min((need - W) / slack, 1.0) : 0;
    for (int i = 0; i < itemCount; ++i) b.width[i] = natural[i] - b.fraction * std::max(natural[i] - minimum[i], 0.0);
    b.squeezed = true;

    double L = head + b.width[app] + b.width[layout] + 8;
    double Q = rowSum();
    auto tooNarrow = [W](double total) { return W < total - kFitTolerance; };
    if (tooNarrow(L + codeWidth + Q)) b.codeShown = false;
    else L += codeWidth;
    // Each drop frees the widget's squeezed width plus one spacing, and the loop stops at the
    // first total that fits, so later entries survive.
    for (const Drop& d : kDrops) {
        if (!tooNarrow(L + Q)) break;
        if (b.shown[d.item]) {
            b.shown[d.item] = false;
            Q -= b.width[d.item] + spacing;
        }
    }

    b.logLine = "bar: " + std::to_string(static_cast<long long>(std::trunc(W))) + " pt available \u2014 squeeze " +
                std::to_string(static_cast<int>(std::trunc(b.fraction * 100))) + "%";
    if (!b.codeShown) b.logLine += ", code off";
    for (const Drop& d : kDrops)
        if (!b.shown[d.item]) b.logLine += d.log;
    return b;
}

}  // namespace vorn
