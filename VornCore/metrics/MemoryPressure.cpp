/*
 * Turns a memory reading into state words, a graph level, text lines and slices. word ranks the
 * state, with critical pressure first, then live swapping, then the plain level; thrashing,
 * tightness and graphFill build on its answer. verdict and swapLine ask liveSwap directly. No
 * state is kept between calls.
 */
#include "VornCore/metrics/MemoryPressure.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "VornCore/text/WholeNumberText.h"

namespace vorn::MemoryPressure {

namespace {

// A reading that is not a finite number counts as nothing: no "nan MB" and no rate from garbage.
double finite(double v) { return std::isfinite(v) ? v : 0.0; }

// Nearest whole number, halves away from zero, as decimal text.
std::string whole(double v) { return wholeNumberText(std::round(finite(v))); }

}  // namespace

Reading Reading::of(const Metrics::Sample& s) {
    return Reading{s.pressure, s.availablePercent, s.swapUsed, s.swapInPerSec, s.swapOutPerSec, s.decompressPerSec,
                   s.ratesReady};
}

bool Reading::liveSwap() const {
    return ratesReady && (finite(swapInPerSec) >= liveSwapPages || finite(swapOutPerSec) >= liveSwapPages);
}

std::string barWord(int level) {
    if (level >= 4) return "CRIT";
    if (level < 2) return "OK";
    return "WARN";
}

// Critical pressure hides live swapping, while swapping overrides a normal or warning level: level
// 1 with live swap gives "SWAP".
std::string word(const Reading& r) {
    if (r.pressure > 3) return "CRIT";
    if (r.liveSwap()) return "SWAP";
    if (r.pressure < 2) return "OK";
    return "WARN";
}

bool thrashing(const Reading& r) {
    std::string w = word(r);
    return w == "SWAP" || w == "CRIT";
}

double tightness(const Reading& r) {
    std::string w = word(r);
    if (w == "CRIT") return 1.0;
    if (w == "SWAP") return 0.82;
    if (w == "WARN") return 0.55;
    return 0.12;
}

int pressurePercent(const Reading& r) {
    if (!std::isfinite(r.availablePercent)) return 0;
    // The cast drops the fraction: 37.5 available gives 62.5 and then 62.
    return static_cast<int>(std::clamp(100.0 - r.availablePercent, 0.0, 100.0));
}

std::string barLabel(const Reading& r) { return "MEM " + std::to_string(pressurePercent(r)) + "%"; }

double graphFill(const Reading& r) {
    double used = pressurePercent(r) / 100.0;
    if (word(r) == "OK") return used;
    // "WARN" with 30 % used draws 0.55; with 70 % used it draws 0.70.
    return std::max(used, tightness(r));
}

std::string verdict(const Reading& r) {
    bool live = r.liveSwap();
    if (r.pressure >= 4) return live ? "THRASHING \u00B7 CRITICAL" : "CRITICAL PRESSURE";
    if (live) return "THRASHING \u00B7 SWAP I/O";
    if (r.pressure >= 2) return "MEMORY PRESSURE";
    return "PAGES ARE STILL";
}

std::string swapLine(const Reading& r) {
    double used = finite(r.swapUsed);
    bool leftover = used > leftoverSwapBytes;
    if (r.ratesReady) {
        if (r.liveSwap())
            return "SWAP " + size(used) + " \u00B7 " + whole(r.swapInPerSec) + " IN " + whole(r.swapOutPerSec) +
                   " OUT P/S";
        return leftover ? "SWAP " + size(used) + " LEFTOVER" : "SWAP NONE";
    }
    // Without rates it is unknown whether pages are moving, so neither "LEFTOVER" nor "NONE" is
    // claimed.
    return leftover ? "SWAP " + size(used) : "SWAP \u2014";
}

std::string unpackLine(const Reading& r) {
    if (!r.ratesReady) return "UNPACK \u2014";
    return "UNPACK " + whole(r.decompressPerSec) + " P/S";
}

std::string size(double bytes) {
    bytes = finite(bytes);
    if (bytes >= 1e9) return fmt::format("{:.1f} GB", bytes / 1e9);
    return fmt::format("{:.0f} MB", std::max(bytes, 0.0) / 1e6);
}

std::vector<Slice> slices(double app, double wired, double compressed, double cached, double free, double total) {
    // Written as a negation so that NaN is refused too; this also keeps the divisions below from
    // dividing by zero.
    if (!(total > 0) || !std::isfinite(total)) return {};
    double v[5] = {app, wired, compressed, cached, free};
    for (double& x : v)
        if (!(x >= 0) || !std::isfinite(x)) x = 0;
    double sum = v[0] + v[1] + v[2] + v[3] + v[4];
    // With a total of 16, parts adding up to 12 give free 4 more, while parts adding up to 20 are
    // each scaled by 0.8.
    if (total > sum) v[4] += total - sum;
    else if (total < sum)
        for (double& x : v) x *= total / sum;
    static const char* keys[5] = {"app", "wired", "compressed", "cached", "free"};
    std::vector<Slice> out;
    double firstFour = 0;
    for (int i = 0; i < 4; ++i) {
        double f = v[i] / total;
        firstFour += f;
        out.push_back(Slice{keys[i], v[i], f});
    }
    // Taken as the remainder so that the fractions add up to 1; the clamp absorbs rounding that
    // would push it below zero.
    out.push_back(Slice{keys[4], v[4], std::max(0.0, 1.0 - firstFour)});
    return out;
}

}  // namespace vorn::MemoryPressure
