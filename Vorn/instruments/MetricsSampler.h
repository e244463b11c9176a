#pragma once
// The machine's instrument panel at the data level: once a second it reads the processors, memory
// and its pressure, swap and decompression traffic, the Wi-Fi link and its throughput, and (less
// often) the boot volume's space and the hottest CPU temperature into one Metrics::Sample, and hands
// a copy to `onSample`. It runs on the main thread from a repeating timer of the run loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/system/MachineFiles.h"
#include "Vorn/instruments/Thermals.h"
#include "VornCore/instruments/ProcText.h"
#include "VornCore/metrics/Metrics.h"

namespace vorn {

class RunLoop;

namespace Metrics {

class Sampler {
public:
    explicit Sampler(RunLoop& loop, MachineFiles files = MachineFiles());
    ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    // One pass at once, then one every second.
    void start();
    // One sampling pass (the timer's action).
    void tick();

    std::function<void(const Sample&)> onSample;
    const Sample& sample() const { return sample_; }
    const Thermals& thermals() const { return thermals_; }
    // The Wi-Fi interface the sampler follows ("" when the machine has none).
    static std::string wifiInterface(const MachineFiles& files);

private:
    void sampleCPU();
    void sampleMemory();
    void sampleWiFi();
    void sampleThroughput();
    void sampleDisk();

    RunLoop& loop_;
    MachineFiles files_;
    Sample sample_;
    Thermals thermals_;
    std::vector<ProcText::CpuTicks> prevTicks_;
    uint64_t timer_ = 0;
    long ticks_ = 0;
    uint64_t prevSwapIn_ = 0, prevSwapOut_ = 0, prevDecomp_ = 0;
    double prevMemAt_ = 0;
    uint64_t lastRx_ = 0, lastTx_ = 0;
    double lastNetAt_ = 0;
    std::shared_ptr<Sampler*> alive_;
};

// On-demand readers; each reads the machine afresh and keeps nothing.
WiFiInfo wifi(const MachineFiles& files = MachineFiles());
std::vector<Volume> volumes(const MachineFiles& files = MachineFiles());
std::vector<ProcMem> topMemory(int n, const MachineFiles& files = MachineFiles());
std::optional<PerfLevel> perfLevel(int level, const MachineFiles& files = MachineFiles());

}  // namespace Metrics
}  // namespace vorn
