/*
 * Derives what the comms pad shows, splits and sizes pad legends, and generates the arcs of the
 * cog outline, all without stored state.
 */
#include "VornCore/console/CommsLamp.h"

#include <algorithm>
#include <numbers>

namespace vorn::CommsLamp {

Lamp lamp(size_t blocked, int filed, bool commsOn, bool reduceMotion) {
    Lamp l;
    l.shown = blocked > 0 || commsOn;
    l.lit = blocked > 0 || filed > 0;
    // Blocked agents outrank filed banners: with both present the lamp is amber.
    l.colour = !l.lit ? Colour::dim : blocked > 0 ? Colour::amber : Colour::primary;
    l.blinks = l.lit && !reduceMotion;
    return l;
}

std::vector<std::string> legendLines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        // After the last line this becomes text.size() + 1, which ends the loop.
        start = end + 1;
    }
    return out;
}

double legendSize(const std::vector<std::string>& lines, double padWidth, bool round,
                  const std::function<double(const std::string&, double)>& measure) {
    double s = round || lines.size() > 1 ? 7 : 9;
    double room = padWidth - (round ? 4 : 10);
    // All lines share one size, set by the widest. At 5 the shrinking stops even when that line is
    // still too wide.
    auto widest = [&](double size) {
        double w = 0;
        for (const auto& line : lines) w = std::max(w, measure(line, size));
        return w;
    };
    while (widest(s) > room && s > 5) s = std::max(s - 0.5, 5.0);
    return s;
}

std::vector<Arc> cogArcs() {
    std::vector<Arc> arcs;
    const double pi = std::numbers::pi;
    for (int i = 0; i < 8; ++i) {
        double a = i * pi / 4;
        // The outer arc is trimmed by 0.11 at each end and the inner by 0.05, so the joining lines
        // slope and the tooth narrows outwards.
        arcs.push_back(Arc{9.5, a + 0.11, a + pi / 8 - 0.11});
        arcs.push_back(Arc{7, a + pi / 8 + 0.05, a + pi / 4 - 0.05});
    }
    return arcs;
}

}  // namespace vorn::CommsLamp
