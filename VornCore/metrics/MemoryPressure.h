#pragma once
// The short forms of the machine's memory state: a word for the pressure, the bar's "MEM n%" label
// and how full the memory graph is drawn.
#include <string>

#include "VornCore/metrics/Metrics.h"

namespace vorn::MemoryPressure {

struct Reading {
    int pressure = 1;
    double availablePercent = 100;
    double swapUsed = 0;
    double swapInPerSec = 0;
    double swapOutPerSec = 0;
    double decompressPerSec = 0;
    bool ratesReady = false;

    static Reading of(const Metrics::Sample& s);
};

// "CRIT", "SWAP", "WARN" or "OK".
std::string word(const Reading& r);
// 100 − available, clamped to 0 … 100 (a non-finite value counts as 0 % used).
int usedPercent(const Reading& r);
// "MEM " followed by the used percentage and "%".
std::string barLabel(const Reading& r);
// Used fraction, raised to a floor that matches the word (CRIT 1, SWAP 0.82, WARN 0.55).
double graphFill(const Reading& r);

}  // namespace vorn::MemoryPressure
