#include "VornCore/metrics/MemoryPressure.h"

#include <algorithm>
#include <cmath>

namespace vorn::MemoryPressure {

Reading Reading::of(const Metrics::Sample& s) {
    return Reading{s.pressure, s.availablePercent, s.swapUsed, s.swapInPerSec, s.swapOutPerSec, s.decompressPerSec,
                   s.ratesReady};
}

std::string word(const Reading& r) {
    if (r.pressure > 3) return "CRIT";
    if (r.ratesReady && (r.swapInPerSec >= 4 || r.swapOutPerSec >= 4)) return "SWAP";
    if (r.pressure > 1) return "WARN";
    return "OK";
}

int usedPercent(const Reading& r) {
    if (!std::isfinite(r.availablePercent)) return 0;
    return static_cast<int>(std::clamp(100.0 - r.availablePercent, 0.0, 100.0));
}

std::string barLabel(const Reading& r) { return "MEM " + std::to_string(usedPercent(r)) + "%"; }

double graphFill(const Reading& r) {
    double u = usedPercent(r) / 100.0;
    std::string w = word(r);
    if (w == "CRIT") return std::max(u, 1.0);
    if (w == "SWAP") return std::max(u, 0.82);
    if (w == "WARN") return std::max(u, 0.55);
    return u;
}

}  // namespace vorn::MemoryPressure
