#pragma once
// One reading of the machine's 1 s metrics sampler, as the chrome reads it: processor loads, memory
// and its pressure, Wi-Fi, storage and temperature. Values are plain numbers; the sampler fills them.
#include <cstdint>
#include <optional>
#include <vector>

namespace vorn::Metrics {

struct Sample {
    std::vector<double> cores;  // per-core load, 0 to 1
    double cpu = 0;             // total load, 0 to 1
    double memUsed = 0;         // bytes
    double memTotal = 0;        // bytes
    int pressure = 1;           // the kernel's memory-pressure level
    double availablePercent = 100;
    double swapUsed = 0;  // bytes
    double swapInPerSec = 0;
    double swapOutPerSec = 0;
    double decompressPerSec = 0;
    bool ratesReady = false;
    std::optional<int> rssi;       // Wi-Fi signal, dBm
    std::optional<double> txRate;  // Wi-Fi transmit rate as the interface reports it
    double ssdFree = 0;            // bytes, 0 when unknown
    double ssdTotal = 0;           // bytes, 0 when unknown
    std::optional<double> tempC;
};

}  // namespace vorn::Metrics
