#pragma once
// One reading of the machine's 1 s metrics sampler, as the chrome and the cards read it: processor
// loads, memory and its pressure, swap and decompression traffic, Wi-Fi, network throughput, storage
// and temperature; and the records of the sampler's on-demand readers. Values are plain numbers;
// the sampler fills them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::Metrics {

struct Sample {
    std::vector<double> cores;  // per-processor load, 0 to 1, in the kernel's order
    double cpu = 0;             // mean of cores, 0 to 1
    double memUsed = 0;         // bytes in use: total − available
    double memTotal = 0;        // bytes of physical memory (the sampler sets it when made)
    int pressure = 1;           // the kernel's memory-pressure level: 1 normal, 2 warning, 4 critical
    double availablePercent = 100;  // memory-available level in percent (whole numbers from the sampler)
    double anonymous = 0;       // bytes of anonymous pages
    double wired = 0;           // bytes the kernel keeps resident
    double compressorOccupied = 0;  // bytes the compressed pool occupies
    double compressorStored = 0;    // bytes of uncompressed pages held in that pool
    double fileBacked = 0;      // bytes of file-backed pages
    double memFree = 0;         // bytes free
    double swapUsed = 0;        // bytes
    double swapInPerSec = 0;    // pages per second
    double swapOutPerSec = 0;
    double decompressPerSec = 0;
    bool ratesReady = false;    // true once two memory reads gave rates
    double netRx = 0;           // bytes per second received on the Wi-Fi interface
    double netTx = 0;           // bytes per second sent
    std::optional<int> rssi;       // Wi-Fi signal, dBm
    std::optional<double> txRate;  // Wi-Fi transmit rate, Mbit/s
    double ssdFree = 0;            // bytes available on the volume holding "/"
    double ssdTotal = 0;           // bytes of that volume
    std::optional<double> tempC;   // hottest CPU die temperature
};

struct WiFiInfo {
    bool powered = false;
    bool associated = false;
    std::optional<std::string> ssid, bssid;
    std::optional<int> rssi, noise;
    std::optional<double> txRate;
    std::optional<int> channel;
    std::optional<std::string> band, width, phy, security, country, mac, interfaceName;
};

struct Volume {
    std::string name;
    double total = 0;
    double free = 0;
    std::string kind;  // "INTERNAL", "EXTERNAL", "REMOVABLE" or "NETWORK"
    std::optional<std::string> format;
    bool isBoot = false;
};

struct ProcMem {
    int32_t pid = 0;
    std::string name;
    double bytes = 0;
};

struct PerfLevel {
    std::string name;
    int count = 0;
};

}  // namespace vorn::Metrics
