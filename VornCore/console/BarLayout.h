#pragma once
// How the console's top bar fits its display: which widgets show, how wide every pill is, and the
// log line that records a squeeze. On a wide bar every pill keeps its natural width; on a narrower
// one all shrink together by one fraction toward their minimums, then optional items drop in a fixed
// order.
#include <array>
#include <set>
#include <string>

namespace vorn {

struct BarLayout {
    // The sized items, in the order of the width tables.
    enum Item { app, layout, clock, stardate, weather, ai, temp, ssd, wf, mem, cpu, itemCount };

    static constexpr std::array<double, itemCount> natural{300, 128, 108, 96, 92, 96, 84, 140, 120, 126, 112};
    static constexpr std::array<double, itemCount> minimum{160, 92, 76, 74, 70, 74, 56, 104, 86, 92, 86};
    static constexpr double cogWidth = 36;
    static constexpr double codeWidth = 96;
    static constexpr double spacing = 6;
    static constexpr double elbowArm = 110;

    std::array<double, itemCount> width = natural;
    std::array<bool, itemCount> shown{};  // app and layout are always true
    bool codeShown = true;
    double fraction = 0;  // the squeeze, 0 … 1
    bool squeezed = false;
    std::string logLine;  // empty when nothing was squeezed

    // The name a widget is switched off by in `[widgets] off` ("" for the two left pills).
    static std::string switchName(Item item);

    // `barWidth` is the display's visible width, `railWidth` the side rail's; `off` the switched-off
    // widget names.
    static BarLayout fit(double barWidth, double railWidth, const std::set<std::string>& off);
};

}  // namespace vorn
