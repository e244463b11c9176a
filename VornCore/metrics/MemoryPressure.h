#pragma once
// The machine's memory reading turned into words, numbers and proportions for the console bar and
// the memory card: the state word, the bar's "MEM n%" label and graph fill, the headline verdict,
// the swap and decompression lines, and the split of physical memory into five slices.
#include <string>
#include <vector>

#include "VornCore/metrics/Metrics.h"

namespace vorn::MemoryPressure {

// Pages per second from which a swap-in or swap-out rate counts as live swapping.
inline constexpr double liveSwapPages = 4.0;
// Swap in use above this many bytes is worth reporting when nothing is moving.
inline constexpr double leftoverSwapBytes = 16777216.0;

struct Reading {
    int pressure = 1;
    double availablePercent = 100;
    double swapUsed = 0;
    double swapInPerSec = 0;
    double swapOutPerSec = 0;
    double decompressPerSec = 0;
    bool ratesReady = false;

    static Reading of(const Metrics::Sample& s);
    // Rates are measured and swap pages move at the live rate in either direction.
    bool liveSwap() const;
    bool operator==(const Reading&) const = default;
};

struct Slice {
    std::string key;  // "app", "wired", "compressed", "cached" or "free"
    double bytes = 0;
    double fraction = 0;
    bool operator==(const Slice&) const = default;
};

// "CRIT" from level 4, "OK" below 2, else "WARN"; never "SWAP".
std::string barWord(int level);
// "CRIT", "SWAP", "OK" or "WARN".
std::string word(const Reading& r);
bool thrashing(const Reading& r);
double tightness(const Reading& r);
// 100 − available, clamped to 0 … 100 (a level that is not a number counts as 0 % used).
int pressurePercent(const Reading& r);
inline int usedPercent(const Reading& r) { return pressurePercent(r); }
// "MEM " followed by the pressure percentage and "%".
std::string barLabel(const Reading& r);
// The used fraction, raised to the word's tightness unless the word is "OK".
double graphFill(const Reading& r);
std::string verdict(const Reading& r);
std::string swapLine(const Reading& r);
std::string unpackLine(const Reading& r);
// The five slices of physical memory; unaccounted memory counts as free, an overshoot is scaled down.
std::vector<Slice> slices(double app, double wired, double compressed, double cached, double free, double total);
// A short decimal size: "1.0 GB" from a billion bytes, else whole megabytes.
std::string size(double bytes);

}  // namespace vorn::MemoryPressure
