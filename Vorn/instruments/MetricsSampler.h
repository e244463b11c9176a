#pragma once
// The machine's instrument panel at the data level: once a second it reads the processors, memory
// and its pressure, swap and decompression traffic, the Wi-Fi link and its throughput, and (less
// often) the boot volume's space and the hottest CPU temperature into one Metrics::Sample, and hands
// a copy to `onSample`. Only the parts a readout on screen shows are read (`wanted`); while none is
// on screen its timer is gone and nothing runs at all, until the owner says what is on screen changed
// (`readoutsChanged`). The files read every pass stay open between passes. It runs on the main thread
// from a repeating timer of the run loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/system/MachineFiles.h"
#include "Platform/system/WirelessLink.h"
#include "Vorn/instruments/Thermals.h"
#include "VornCore/instruments/ProcText.h"
#include "VornCore/metrics/Metrics.h"

namespace vorn {

class RunLoop;

namespace Metrics {

// Reads the link of a wireless interface by name: nl80211 on the machine, a fake in tests.
using LinkReader = std::function<WirelessFacts(const std::string& interfaceName, WirelessLink::Depth depth)>;
// The machine's own reader when the files are the machine's ("/"); none for a fixture tree.
LinkReader machineLink(const MachineFiles& files);

// Why a machine's Wi-Fi reading is empty when it has no wireless interface at all.
inline constexpr const char* kNoWirelessInterface =
    "no wireless interface on this machine (none in /sys/class/net); the Wi-Fi card shows the radio off";

// A Wi-Fi description and, when it is incomplete, why ("" when nothing was missing).
struct WiFiReading {
    WiFiInfo info;
    std::string problem;
};
// `interfaceName`: the interface to read, when the caller already looked it up ("" for none).
WiFiReading readWiFi(const MachineFiles& files, const LinkReader& link, WirelessLink::Depth depth,
                     const std::optional<std::string>& interfaceName = std::nullopt);

class Sampler {
public:
    explicit Sampler(RunLoop& loop, MachineFiles files = MachineFiles());
    ~Sampler();
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    // One pass at once, then one every second while some readout on screen wants a part.
    void start();
    // One sampling pass (the timer's action). A pass that finds nothing on screen stops the timer.
    void tick();
    // What shows the readings came or went (a console, a deck plan, a card, the display's sleep):
    // starts the passes (one at once) when some part is wanted and they were stopped, stops them
    // when none is. Nothing before start().
    void readoutsChanged();
    // Whether the passes run (their timer is scheduled), and how many ran since the start.
    bool running() const { return timer_ != 0; }
    long passes() const { return ticks_; }

    std::function<void(const Sample&)> onSample;
    // The parts of a sample that some readout on screen shows. A rate (processor loads, swap,
    // throughput) starts again from its next reading after a pass that left it out.
    struct Parts {
        bool cpu = true;
        bool memory = true;
        bool wifi = true;
        bool throughput = true;
        bool disk = true;
        bool temperature = true;
        bool any() const { return cpu || memory || wifi || throughput || disk || temperature; }
    };
    // Asked at every pass and at every readoutsChanged(); unset, every part is read.
    std::function<Parts()> wanted;
    // How often the machine's interfaces are listed again to find the Wi-Fi one (in passes).
    static constexpr long kInterfaceEvery = 30;
    const Sample& sample() const { return sample_; }
    const Thermals& thermals() const { return thermals_; }
    // The Wi-Fi interface the sampler follows ("" when the machine has none).
    static std::string wifiInterface(const MachineFiles& files);
    // Where the Wi-Fi signal and rate come from (the machine's nl80211 unless a test sets another).
    void setLinkReader(LinkReader link) { link_ = std::move(link); }

private:
    void sampleCPU();
    void sampleMemory();
    void sampleWiFi();
    void sampleThroughput();
    void sampleDisk();
    // The Wi-Fi interface, listed again every kInterfaceEvery passes.
    const std::string& interfaceName();

    RunLoop& loop_;
    MachineFiles files_;
    // The files read every pass, kept open, and the storage their texts are read into.
    KernelFile statFile_, meminfoFile_, vmstatFile_, pressureFile_, netDevFile_;
    std::string text_, meminfoText_;
    // The memory file's kept lines, updated in place each pass.
    ProcText::Values meminfo_;
    Sample sample_;
    Thermals thermals_;
    std::vector<ProcText::CpuTicks> prevTicks_;
    uint64_t timer_ = 0;
    long ticks_ = 0;
    bool started_ = false;
    Parts last_;           // what the last pass read (every part before the first)
    bool reading_ = true;  // the last look found some part on screen
    uint64_t prevSwapIn_ = 0, prevSwapOut_ = 0, prevDecomp_ = 0;
    double prevMemAt_ = 0;
    bool countersRead_ = false;  // the previous swap counters came from vmstat (not a swapless pass)
    uint64_t lastRx_ = 0, lastTx_ = 0;
    double lastNetAt_ = 0;
    std::shared_ptr<Sampler*> alive_;
    LinkReader link_;
    std::string wifiProblem_;  // the last reason logged for a Wi-Fi reading without its link
    std::optional<std::string> interface_;  // the Wi-Fi interface found by the last listing
    long interfaceAt_ = 0;                  // the pass of that listing
};

// On-demand readers; each reads the machine afresh and keeps nothing.
// The Wi-Fi description; without a reader, the machine's own when the files are the machine's.
WiFiInfo wifi(const MachineFiles& files = MachineFiles(), const LinkReader& link = nullptr);
std::vector<Volume> volumes(const MachineFiles& files = MachineFiles());
std::vector<ProcMem> topMemory(int n, const MachineFiles& files = MachineFiles());
std::optional<PerfLevel> perfLevel(int level, const MachineFiles& files = MachineFiles());

}  // namespace Metrics
}  // namespace vorn
