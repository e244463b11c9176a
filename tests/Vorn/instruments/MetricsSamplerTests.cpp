#include "Vorn/instruments/MetricsSampler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "Vorn/instruments/SMCFans.h"
#include "Vorn/instruments/Thermals.h"
#include "support/FixtureTree.h"
#include "tests/Vorn/instruments/InstrumentsHome.h"

namespace vorn::test {
namespace {

// A fixture machine: two processors, memory with zswap and pressure figures, a Wi-Fi interface.
struct MetricsSamplerTest : InstrumentsHome {
    FixtureTree t;
    std::vector<Metrics::Sample> seen;

    MetricsSamplerTest() {
        stat(0, 0);
        t.write("proc/meminfo",
                "MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 370 kB\nActive: 400 kB\nAnonPages: 250 kB\n"
                "Zswap: 20 kB\nZswapped: 60 kB\nSwapTotal: 100 kB\nSwapFree: 40 kB\n");
        vmstat(100, 10, 5);
        t.write("proc/pressure/memory", "some avg10=0.00 avg60=0 avg300=0 total=0\nfull avg10=0.00 avg60=0 avg300=0 total=0\n");
        t.write("proc/net/wireless",
                "Inter-| sta-|   Quality        |   Discarded packets\n face | tus | link level noise |  nwid\n"
                " wlan0: 0000   54.  -56.  -256        0      0\n");
        net(1000, 500);
        t.write("sys/class/hwmon/hwmon0/name", "coretemp\n");
        t.write("sys/class/hwmon/hwmon0/temp1_input", "55000\n");
        t.write("sys/class/hwmon/hwmon0/temp1_label", "Package id 0 cpu\n");
    }
    void stat(uint64_t busy, uint64_t idle) {
        t.write("proc/stat", "cpu  0 0 0 0\ncpu0 " + std::to_string(busy) + " 0 0 " + std::to_string(idle) +
                                 " 0 0 0\ncpu1 0 0 0 " + std::to_string(idle) + " 0 0 0\n");
    }
    void vmstat(uint64_t in, uint64_t out, uint64_t unpack) {
        t.write("proc/vmstat", "pswpin " + std::to_string(in) + "\npswpout " + std::to_string(out) + "\nzswpin " +
                                   std::to_string(unpack) + "\n");
    }
    void net(uint64_t rx, uint64_t tx) {
        t.write("proc/net/dev", "h\nh\n wlan0: " + std::to_string(rx) + " 1 0 0 0 0 0 0 " + std::to_string(tx) +
                                    " 1 0 0 0 0 0 0\n");
    }
    std::unique_ptr<Metrics::Sampler> sampler() {
        auto s = std::make_unique<Metrics::Sampler>(loop, MachineFiles(t.root()));
        s->onSample = [this](const Metrics::Sample& sample) { seen.push_back(sample); };
        return s;
    }
};

TEST_F(MetricsSamplerTest, FirstPassThenLiveRatesOnTheClock) {
    auto s = sampler();
    s->start();
    ASSERT_EQ(seen.size(), 1u);
    const auto& first = seen[0];
    EXPECT_TRUE(first.cores.empty());
    EXPECT_EQ(first.cpu, 0);
    EXPECT_FALSE(first.ratesReady);
    EXPECT_EQ(first.netRx, 0);
    EXPECT_EQ(first.memTotal, 1000 * 1024.0);
    EXPECT_EQ(first.memUsed, (1000 - 370) * 1024.0) << "total less available";
    EXPECT_EQ(first.compressorStored, 60 * 1024.0);
    EXPECT_EQ(first.swapUsed, 60 * 1024.0);
    EXPECT_EQ(first.availablePercent, 37);
    EXPECT_EQ(first.pressure, 1);
    EXPECT_EQ(first.rssi, -56);
    EXPECT_FALSE(first.txRate);
    EXPECT_GT(first.ssdTotal, 0);  // the disk is read on the first pass
    EXPECT_EQ(first.tempC, 55.0);  // and the temperature

    stat(30, 10);  // processor 0: 30 busy of 40; processor 1: idle throughout
    vmstat(120, 10, 25);
    net(3000, 1500);
    t.write("proc/pressure/memory", "some avg10=12.00 total=0\nfull avg10=1.00 total=0\n");
    advance(2.0);  // two passes; the second sees no change
    ASSERT_EQ(seen.size(), 3u);
    const auto& second = seen[1];
    ASSERT_EQ(second.cores.size(), 2u);
    EXPECT_DOUBLE_EQ(second.cores[0], 0.75);
    EXPECT_DOUBLE_EQ(second.cores[1], 0.0);
    EXPECT_DOUBLE_EQ(second.cpu, 0.375);
    EXPECT_TRUE(second.ratesReady);
    // Per second of the clock between the passes (the timer fires within a step of its second).
    EXPECT_NEAR(second.swapInPerSec, 20, 1.0);
    EXPECT_NEAR(second.decompressPerSec, 20, 1.0);
    EXPECT_NEAR(second.netRx, 2000, 100);
    EXPECT_NEAR(second.netTx, 1000, 50);
    EXPECT_EQ(second.pressure, 2);
    EXPECT_EQ(seen[2].swapInPerSec, 0);
}

// A machine without a swap device pages nothing: vmstat is left unread (counters that move there
// give no rate) until a device comes, whose first pass takes the counters' base and the next a rate.
TEST_F(MetricsSamplerTest, WithoutASwapDeviceTheVmstatCountersAreNotRead) {
    auto meminfo = [&](int swapKB) {
        t.write("proc/meminfo", "MemTotal: 1000 kB\nMemAvailable: 400 kB\nSwapTotal: " + std::to_string(swapKB) +
                                    " kB\nSwapFree: " + std::to_string(swapKB) + " kB\n");
    };
    meminfo(0);
    auto s = sampler();
    s->start();
    vmstat(5000, 5000, 5000);
    advance(1.0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[1].ratesReady);
    EXPECT_EQ(seen[1].swapInPerSec, 0);
    EXPECT_EQ(seen[1].decompressPerSec, 0);

    meminfo(100);
    vmstat(9000, 9000, 9000);
    advance(1.0);
    EXPECT_EQ(seen.back().swapInPerSec, 0) << "the first pass with a swap device is its base, not a jump";
    vmstat(9300, 9000, 9030);
    advance(1.0);
    EXPECT_NEAR(seen.back().swapInPerSec, 300, 15);
    EXPECT_NEAR(seen.back().decompressPerSec, 30, 2);
}

TEST_F(MetricsSamplerTest, CounterFaultsKeepFieldsAsTheyWere) {
    auto s = sampler();
    s->start();
    stat(30, 10);
    net(3000, 1500);
    advance(1.0);
    ASSERT_EQ(seen.size(), 2u);
    // Interface counters going back (a reset) keep the last rates; a new processor count gives no
    // loads that pass; a missing pressure file falls back to the available share.
    net(10, 10);
    t.write("proc/stat", "cpu0 40 0 0 20 0 0 0\n");
    t.remove("proc/pressure/memory");
    t.write("proc/meminfo", "MemTotal: 1000 kB\nMemAvailable: 40 kB\n");
    advance(1.0);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[2].netRx, seen[1].netRx, 1e-9);
    EXPECT_EQ(seen[2].cores, seen[1].cores);
    EXPECT_EQ(seen[2].pressure, 4);
    // The next pass counts from the new base.
    t.write("proc/stat", "cpu0 50 0 0 30 0 0 0\n");
    advance(1.0);
    ASSERT_EQ(seen[3].cores.size(), 1u);
    EXPECT_DOUBLE_EQ(seen[3].cores[0], 0.5);
    // Unreadable files: nothing changes and nothing fails.
    t.remove("proc/stat");
    t.remove("proc/meminfo");
    t.remove("proc/vmstat");
    advance(1.0);
    EXPECT_EQ(seen[4].cores, seen[3].cores);
    EXPECT_EQ(seen[4].memTotal, seen[3].memTotal);
}

TEST_F(MetricsSamplerTest, DiskEveryThirtyPassesTemperatureEveryFive) {
    auto s = sampler();
    s->start();
    t.write("sys/class/hwmon/hwmon0/temp1_input", "70000\n");
    advance(4.0);
    EXPECT_EQ(seen.back().tempC, 55.0);  // passes 1 to 4 do not read the sensors
    advance(1.0);
    EXPECT_EQ(seen.back().tempC, 70.0);  // pass 5 does
    t.write("sys/class/hwmon/hwmon0/temp1_input", "130000\n");
    advance(5.0);
    EXPECT_FALSE(seen.back().tempC);  // an implausible reading is none
    EXPECT_EQ(seen.size(), 11u);
}

// Only the parts some readout on screen shows are read; a pass that wants none hands nothing on,
// and a rate left out starts again from a fresh base instead of spanning the gap.
TEST_F(MetricsSamplerTest, ReadsOnlyWhatIsOnScreen) {
    auto s = sampler();
    Metrics::Sampler::Parts parts{false, false, false, false, false, false};
    s->wanted = [&] { return parts; };
    s->start();
    advance(2.0);
    EXPECT_TRUE(seen.empty()) << "nothing on screen: nothing read, nothing handed on";

    // The console's readouts without the Wi-Fi card come on screen: processors, memory and the link,
    // no throughput, read at once.
    parts = {true, true, true, false, true, true};
    s->readoutsChanged();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].memTotal, 1000 * 1024.0);
    EXPECT_EQ(seen[0].rssi, -56);
    stat(30, 10);
    net(3000, 1500);
    advance(1.0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_DOUBLE_EQ(seen[1].cores.at(0), 0.75);
    EXPECT_EQ(seen[1].netRx, 0) << "throughput is not read while no card shows it";

    // The Wi-Fi card opens: its first pass takes the base, the next one a rate over one second.
    parts.throughput = true;
    advance(1.0);
    EXPECT_EQ(seen.back().netRx, 0);
    net(4000, 2000);
    advance(1.0);
    EXPECT_NEAR(seen.back().netRx, 1000, 50);

    // The processors' readout goes away for a while; when it comes back, its first loads are those
    // of its own last second, not of the whole time it was away.
    parts.cpu = false;
    stat(1030, 10);
    advance(3.0);
    parts.cpu = true;
    advance(1.0);
    stat(1030, 50);
    advance(1.0);
    EXPECT_DOUBLE_EQ(seen.back().cores.at(0), 0.0);
}

// While no readout shows the machine, nothing runs: no pass and no timer, whichever way the last
// one went (a pass that finds nothing wanted, or the owner saying what is on screen changed). A
// readout that comes back is read at once, its slow parts too, and then once a second again.
TEST_F(MetricsSamplerTest, NoTimerWhileNothingIsOnScreen) {
    auto s = sampler();
    Metrics::Sampler::Parts parts;
    s->wanted = [&] { return parts; };
    const size_t timersBefore = loop.timerCount();
    s->start();
    EXPECT_TRUE(s->running());
    EXPECT_EQ(loop.timerCount(), timersBefore + 1);
    advance(2.0);
    EXPECT_EQ(s->passes(), 3);

    struct Case {
        const char* how;
        bool ownerSays;  // the owner calls readoutsChanged(); else the next pass finds out
    };
    for (const Case& c : {Case{"the next pass finds nothing wanted", false}, Case{"the owner says", true}}) {
        SCOPED_TRACE(c.how);
        parts = {false, false, false, false, false, false};
        if (c.ownerSays) s->readoutsChanged();
        else advance(1.0);
        EXPECT_FALSE(s->running());
        EXPECT_EQ(loop.timerCount(), timersBefore) << "no timer left behind";
        const long passes = s->passes();
        const size_t samples = seen.size();
        advance(30.0);
        s->readoutsChanged();
        EXPECT_EQ(s->passes(), passes) << "nothing read while nothing shows it";
        EXPECT_EQ(seen.size(), samples);

        // The temperature comes back on screen between its five-second turns: read at once.
        t.write("sys/class/hwmon/hwmon0/temp1_input", c.ownerSays ? "61000\n" : "62000\n");
        parts = {false, false, false, false, false, true};
        s->readoutsChanged();
        EXPECT_TRUE(s->running());
        ASSERT_EQ(seen.size(), samples + 1) << "one pass at once";
        EXPECT_EQ(seen.back().tempC, c.ownerSays ? 61.0 : 62.0);
        s->readoutsChanged();
        EXPECT_EQ(seen.size(), samples + 1) << "a second look while running adds no pass";
        EXPECT_EQ(loop.timerCount(), timersBefore + 1) << "and no second timer";
        advance(3.0);
        EXPECT_EQ(seen.size(), samples + 4);
    }
    EXPECT_TRUE(logged("metrics: no readout on screen \u2014 the machine is not read (3 passes so far)")) << logText();
}

// On the machine the files read every pass stay open between passes: each pass still reads the
// kernel's current text, so the second pass has loads for every processor and memory figures.
TEST_F(MetricsSamplerTest, TheMachinesFilesKeptOpenAreReadAgainEachPass) {
    Metrics::Sampler s(loop);
    s.wanted = [] { return Metrics::Sampler::Parts{true, true, false, false, false, false}; };
    s.onSample = [this](const Metrics::Sample& sample) { seen.push_back(sample); };
    s.start();
    advance(1.0);
    advance(1.0);
    ASSERT_EQ(seen.size(), 3u);
    for (size_t pass = 1; pass < seen.size(); ++pass) {
        EXPECT_EQ(seen[pass].cores.size(), size_t(::sysconf(_SC_NPROCESSORS_ONLN))) << pass;
        EXPECT_GT(seen[pass].memTotal, 0) << pass;
        EXPECT_GT(seen[pass].memUsed, 0) << pass;
        EXPECT_TRUE(seen[pass].ratesReady) << pass;
    }
}

TEST_F(MetricsSamplerTest, TopMemoryOnAFixtureMachine) {
    auto proc = [&](int pid, const std::string& comm, int anonKB, int swapKB, const std::string& exe = "") {
        std::string dir = "proc/" + std::to_string(pid) + "/";
        t.write(dir + "comm", comm + "\n");
        t.write(dir + "status", "Name:\t" + comm + "\nRssAnon:\t" + std::to_string(anonKB) + " kB\nVmSwap:\t" +
                                    std::to_string(swapKB) + " kB\n");
        if (!exe.empty()) t.link(dir + "exe", exe);
    };
    proc(10, "Renderer", 100000, 0);
    proc(11, "Renderer", 150000, 50000);
    proc(12, "Renderer", 300000, 0);
    proc(13, "2.1.3", 90000, 0, "/home/x/.local/share/tool/versions/2.1.3");
    proc(14, "kthreadd", 0, 0);
    proc(15, "bash", 1000, 0);
    auto top = Metrics::topMemory(6, MachineFiles(t.root()));
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].name, "Renderer");
    EXPECT_EQ(top[0].pid, 10);
    EXPECT_DOUBLE_EQ(top[0].bytes, 600000 * 1024.0);
    EXPECT_EQ(top[1].name, "tool");
    EXPECT_EQ(top[2].name, "bash");
    EXPECT_TRUE(Metrics::topMemory(0, MachineFiles(t.root())).empty());
}

TEST_F(MetricsSamplerTest, FansAndThermalsOnFixtureTrees) {
    FixtureTree m;
    m.write("sys/class/hwmon/hwmon0/name", "acpitz\n");
    m.write("sys/class/hwmon/hwmon0/temp1_input", "5000\n");
    m.write("sys/class/thermal/thermal_zone0/type", "soc_dts tdev\n");
    m.write("sys/class/thermal/thermal_zone0/temp", "48000\n");
    m.write("sys/class/thermal/thermal_zone1/type", "pch\n");
    m.write("sys/class/thermal/thermal_zone1/temp", "52000\n");
    Thermals thermals{MachineFiles(m.root())};
    // No CPU match: the hottest of all sensors; the SoC sensor by its own name.
    EXPECT_EQ(thermals.read(), 52.0);
    EXPECT_EQ(thermals.readSoC(), 48.0);
    EXPECT_TRUE(logged("thermals: 3 temperature sensors (3 cpu, 1 soc)"));
    Thermals none{MachineFiles(t.root() + "/nowhere")};
    EXPECT_FALSE(none.read());
    EXPECT_FALSE(none.readSoC());

    SMCFans noFans{MachineFiles(m.root())};
    EXPECT_TRUE(noFans.read().empty());
    // Readers made again (each doctor report makes one) do not say it again.
    SMCFans{MachineFiles(m.root())}.read();
    const std::string said = logText();
    const std::string line = "smc: no fan inputs in /sys/class/hwmon";
    EXPECT_NE(said.find(line), std::string::npos);
    EXPECT_EQ(said.find(line), said.rfind(line)) << said;
    m.write("sys/class/hwmon/hwmon1/fan1_input", "garbage\n");
    m.write("sys/class/hwmon/hwmon1/fan2_input", "1800\n");
    m.write("sys/class/hwmon/hwmon1/fan3_input", "20000\n");
    m.write("sys/class/hwmon/hwmon1/fan4_input", "0\n");
    auto fans = SMCFans{MachineFiles(m.root())}.read();
    ASSERT_EQ(fans.size(), 2u);
    EXPECT_EQ(fans[0], (SMCFans::Reading{"FAN 2", 1800}));
    EXPECT_EQ(fans[1], (SMCFans::Reading{"FAN 4", 0}));
    for (int i = 5; i <= 9; ++i) m.write("sys/class/hwmon/hwmon1/fan" + std::to_string(i) + "_input", "1000\n");
    EXPECT_TRUE(SMCFans{MachineFiles(m.root())}.read().empty());  // nine fans is no plausible count
}

}  // namespace
}  // namespace vorn::test
