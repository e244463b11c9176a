#include "Vorn/instruments/MetricsSampler.h"

#include <cmath>

#include "Vorn/base/Log.h"
#include "Platform/core/RunLoop.h"
#include "VornCore/instruments/MetricsRules.h"

namespace vorn::Metrics {

Sampler::Sampler(RunLoop& loop, MachineFiles files)
    : loop_(loop), files_(std::move(files)), statFile_(files_.kernelFile("proc/stat")),
      meminfoFile_(files_.kernelFile("proc/meminfo")), vmstatFile_(files_.kernelFile("proc/vmstat")),
      pressureFile_(files_.kernelFile("proc/pressure/memory")), netDevFile_(files_.kernelFile("proc/net/dev")),
      thermals_(files_), alive_(std::make_shared<Sampler*>(this)), link_(machineLink(files_)) {
    if (auto mem = files_.text("proc/meminfo"))
        if (auto read = MetricsRules::memory(ProcText::keyedValues(*mem), {})) sample_.memTotal = read->memTotal;
}

Sampler::~Sampler() {
    *alive_ = nullptr;
    if (timer_) loop_.cancel(timer_);
}

void Sampler::start() {
    started_ = true;
    readoutsChanged();
}

void Sampler::readoutsChanged() {
    if (!started_) return;
    const bool any = wanted ? wanted().any() : true;
    if (any && !timer_) {
        tick();
        std::weak_ptr<Sampler*> weak = alive_;
        timer_ = loop_.everyAligned(1.0, [weak] {
            if (auto self = weak.lock(); self && *self) (*self)->tick();
        });
    } else if (!any && timer_) {
        tick();
    }
}

void Sampler::tick() {
    const Parts parts = wanted ? wanted() : Parts{};
    // Said when it changes, with the passes so far, so that what a hidden readout or a sleeping
    // display costs can be seen: nothing between the two lines.
    if (parts.any() != reading_) {
        reading_ = parts.any();
        Log::info(std::string(reading_ ? "metrics: a readout on screen \u2014 reading the machine again"
                                       : "metrics: no readout on screen \u2014 the machine is not read") +
                  " (" + std::to_string(ticks_) + " passes so far)");
    }
    if (!parts.any()) {
        // Nothing to show it to: no timer either, until a readout comes on screen again.
        if (timer_) loop_.cancel(timer_);
        timer_ = 0;
        last_ = parts;
        // The rates start again from their next reading rather than spanning the time away.
        prevTicks_.clear();
        prevMemAt_ = 0;
        lastNetAt_ = 0;
        return;
    }
    const long pass = ticks_++;
    // A slow part that comes on screen is read at once, not at its next turn: what it showed last is
    // as old as its time away.
    const bool disk = parts.disk && (pass % 30 == 0 || !last_.disk);
    const bool temperature = parts.temperature && (pass % 5 == 0 || !last_.temperature);
    last_ = parts;
    if (parts.cpu) sampleCPU();
    else prevTicks_.clear();
    if (parts.memory) sampleMemory();
    else prevMemAt_ = 0;
    if (parts.wifi) sampleWiFi();
    if (parts.throughput) {
        sampleThroughput();
    } else {
        lastNetAt_ = 0;
        sample_.netRx = sample_.netTx = 0;
    }
    if (disk) sampleDisk();
    if (temperature) sample_.tempC = thermals_.read();
    if (onSample) onSample(sample_);
}

const std::string& Sampler::interfaceName() {
    if (!interface_ || ticks_ - interfaceAt_ >= kInterfaceEvery) {
        interface_ = wifiInterface(files_);
        interfaceAt_ = ticks_;
    }
    return *interface_;
}

void Sampler::sampleCPU() {
    if (!statFile_.read(text_)) return;
    auto ticks = ProcText::cpuTicks(text_);
    if (ticks.empty()) return;
    if (!prevTicks_.empty())
        if (auto loads = MetricsRules::cpuLoads(prevTicks_, ticks)) {
            sample_.cores = *loads;
            sample_.cpu = MetricsRules::mean(*loads);
        }
    prevTicks_ = std::move(ticks);
}

void Sampler::sampleMemory() {
    const bool meminfoRead = meminfoFile_.read(meminfoText_);
    ProcText::keyedValuesInto(meminfoText_, MetricsRules::meminfoKeys, meminfo_);
    const ProcText::Values& meminfo = meminfo_;
    // Without a swap device nothing is paged in or out (zswap too writes back to one): the counters
    // cannot move, so the long vmstat file is left unread and the rates are nought.
    const auto swapTotal = meminfo.find("SwapTotal");
    const bool swapless = swapTotal != meminfo.end() && swapTotal->second == 0;
    ProcText::Values vmstat;
    if (!swapless) {
        if (!vmstatFile_.read(text_)) text_.clear();
        vmstat = ProcText::spacedValues(text_, MetricsRules::vmstatKeys);
    }
    const auto read = MetricsRules::memory(meminfo, vmstat);
    if (read) {
        sample_.memTotal = read->memTotal;
        sample_.memUsed = read->memUsed;
        sample_.anonymous = read->anonymous;
        sample_.wired = read->wired;
        sample_.compressorOccupied = read->compressorOccupied;
        sample_.compressorStored = read->compressorStored;
        sample_.fileBacked = read->fileBacked;
        sample_.memFree = read->memFree;
        double now = loop_.now();
        const bool rated = prevMemAt_ > 0 && now > prevMemAt_;
        if (rated && swapless) {
            sample_.swapInPerSec = sample_.swapOutPerSec = sample_.decompressPerSec = 0;
            sample_.ratesReady = true;
        } else if (rated && countersRead_) {
            double dt = now - prevMemAt_;
            sample_.swapInPerSec = MetricsRules::wrappingRate(read->swapIns, prevSwapIn_, dt);
            sample_.swapOutPerSec = MetricsRules::wrappingRate(read->swapOuts, prevSwapOut_, dt);
            sample_.decompressPerSec = MetricsRules::wrappingRate(read->decompressions, prevDecomp_, dt);
            sample_.ratesReady = true;
        }
        // A swap device that comes takes its counters' base first; its rates follow a pass later.
        countersRead_ = !swapless;
        prevSwapIn_ = read->swapIns;
        prevSwapOut_ = read->swapOuts;
        prevDecomp_ = read->decompressions;
        prevMemAt_ = now;
    }
    if (meminfoRead) {
        if (!pressureFile_.read(text_)) text_.clear();
        auto stall = ProcText::pressure(text_);
        if (meminfo.count("MemTotal")) sample_.pressure = MetricsRules::pressureLevel(stall, meminfo);
        if (auto p = MetricsRules::availablePercent(meminfo)) sample_.availablePercent = *p;
    }
    sample_.swapUsed = read ? read->swapUsed : 0;
}

std::string Sampler::wifiInterface(const MachineFiles& files) {
    // An interface the wireless stack drives has a "wireless" or "phy80211" entry in its folder;
    // one that is up is preferred over one that is down.
    std::string first;
    for (const auto& name : files.list("sys/class/net")) {
        const auto entries = files.list("sys/class/net/" + name);
        bool wireless = false;
        for (const auto& e : entries) wireless = wireless || e == "wireless" || e == "phy80211";
        if (!wireless) continue;
        if (ProcText::firstLine(files.text("sys/class/net/" + name + "/operstate").value_or("")) == "up") return name;
        if (first.empty()) first = name;
    }
    if (!first.empty()) return first;
    // Older drivers show only in /proc/net/wireless: two heading lines, then
    // "  wlan0: 0000   54.  -56.  -256 …" per interface.
    auto text = files.text("proc/net/wireless");
    if (!text) return "";
    size_t line = 0, start = 0;
    while (start < text->size()) {
        size_t end = text->find('\n', start);
        if (end == std::string::npos) end = text->size();
        if (line++ >= 2) {
            std::string l = text->substr(start, end - start);
            size_t colon = l.find(':');
            if (colon != std::string::npos) {
                std::string name = l.substr(0, colon);
                name.erase(0, name.find_first_not_of(" \t"));
                if (!name.empty()) return name;
            }
        }
        start = end + 1;
    }
    return "";
}

void Sampler::sampleWiFi() {
    const std::string& name = interfaceName();
    // A machine without a wireless interface (listed again every kInterfaceEvery passes) has no link
    // to read; why was logged when that was first found.
    if (name.empty() && wifiProblem_ == kNoWirelessInterface) {
        sample_.rssi.reset();
        sample_.txRate.reset();
        return;
    }
    WiFiReading reading = readWiFi(files_, link_, WirelessLink::Depth::signal, name);
    sample_.rssi = reading.info.rssi;
    sample_.txRate = reading.info.txRate;
    // Said once per new reason, so a machine without Wi-Fi explains its empty card without
    // filling the log every second.
    if (reading.problem != wifiProblem_ && !reading.problem.empty()) Log::info("wi-fi: " + reading.problem);
    wifiProblem_ = reading.problem;
}

void Sampler::sampleThroughput() {
    const std::string& name = interfaceName();
    if (name.empty()) return;
    if (!netDevFile_.read(text_)) return;
    auto counters = ProcText::netCounters(text_, name).value_or(ProcText::NetCounters{});
    double now = loop_.now();
    if (lastNetAt_ > 0 && lastNetAt_ < now && counters.rx >= lastRx_ && counters.tx >= lastTx_) {
        sample_.netRx = double(counters.rx - lastRx_) / (now - lastNetAt_);
        sample_.netTx = double(counters.tx - lastTx_) / (now - lastNetAt_);
    }
    lastRx_ = counters.rx;
    lastTx_ = counters.tx;
    lastNetAt_ = now;
}

void Sampler::sampleDisk() {
    auto c = files_.capacity("/");
    if (!c) return;
    sample_.ssdFree = c->available;
    sample_.ssdTotal = c->total;
}

}  // namespace vorn::Metrics
