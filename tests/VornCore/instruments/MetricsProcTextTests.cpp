#include <gtest/gtest.h>

#include <array>

#include "VornCore/instruments/MetricsRules.h"
#include "VornCore/instruments/ProcText.h"

namespace vorn {
namespace {

TEST(MetricsProcText, CpuTicksFoldTheLinuxCounters) {
    // user nice system idle iowait irq softirq steal guest guest_nice
    const char* stat =
        "cpu  100 200 300 400 500 600 700 0 0 0\n"
        "cpu0 1 2 3 4 5 6 7 8 9 10\n"
        "cpu1 10 20 30 40\n"
        "cpufoo 1 2 3 4\n"
        "cpu2 1 2\n"
        "intr 123 4 5\n";
    auto t = ProcText::cpuTicks(stat);
    ASSERT_EQ(t.size(), 2u);  // the summary line, a non-processor and a short line are no processors
    EXPECT_EQ(t[0], (ProcText::CpuTicks{1, 3 + 6 + 7, 4 + 5, 2}));
    EXPECT_EQ(t[1], (ProcText::CpuTicks{10, 30, 40, 20}));
    EXPECT_TRUE(ProcText::cpuTicks("").empty());
    EXPECT_TRUE(ProcText::cpuTicks("cpu0 x y z w\n").empty());
}

TEST(MetricsProcText, KeyedSpacedAndPressureFiles) {
    auto m = ProcText::keyedValues("MemTotal:       16000 kB\nActive(file):  12 kB\nHugePages_Total:   3\nBad line\nX: y kB\n");
    EXPECT_EQ(m["MemTotal"], 16000u * 1024);
    EXPECT_EQ(m["Active(file)"], 12u * 1024);
    EXPECT_EQ(m["HugePages_Total"], 3u);
    EXPECT_FALSE(m.count("X"));
    // A kB figure that would overflow in bytes is dropped, not wrapped.
    EXPECT_FALSE(ProcText::keyedValues("Big: 18446744073709551615 kB\n").count("Big"));

    auto v = ProcText::spacedValues("pswpin 12\npswpout 7\nzswpin\nnr_free_pages 99");
    EXPECT_EQ(v["pswpin"], 12u);
    EXPECT_EQ(v["nr_free_pages"], 99u);
    EXPECT_FALSE(v.count("zswpin"));

    auto p = ProcText::pressure("some avg10=12.50 avg60=1.00 avg300=0.00 total=1\nfull avg10=5.00 avg60=0 total=0\n");
    EXPECT_DOUBLE_EQ(p.someAvg10.value_or(-1), 12.5);
    EXPECT_DOUBLE_EQ(p.fullAvg10.value_or(-1), 5.0);
    auto bad = ProcText::pressure("some avg10=nan total=1\nfull avg10=\n");
    EXPECT_FALSE(bad.someAvg10);
    EXPECT_FALSE(bad.fullAvg10);
}

// One kept map written over by each pass's text holds exactly what a fresh read of that text gives,
// whatever came before: keys that go, come back, repeat or fail to parse leave nothing stale.
TEST(MetricsProcText, AKeptMapWrittenOverEachPassEqualsAFreshRead) {
    const std::array<std::string_view, 3> keys{"MemTotal", "MemFree", "SwapFree"};
    const char* passes[] = {
        "MemTotal: 10 kB\nMemFree: 4 kB\nSwapFree: 1 kB\nOther: 9 kB\n",
        "MemTotal: 11 kB\nMemFree: 5 kB\nSwapFree: 2 kB\n",    // the same keys, new values
        "MemTotal: 12 kB\nSwapFree: 3 kB\n",                   // one gone
        "MemTotal: 13 kB\nMemTotal: 14 kB\nSwapFree: 4 kB\n",  // one repeated while another is gone
        "MemTotal: 15 kB\nMemFree: x kB\nSwapFree: 5 kB\n",    // one unreadable
        "MemTotal: 16 kB\nMemFree: 6 kB\nSwapFree: 6 kB\n",    // back
        "",
        "MemFree: 7 kB\n",
    };
    ProcText::Values kept{{"Stale", 1}};
    for (const char* text : passes) {
        ProcText::keyedValuesInto(text, keys, kept);
        EXPECT_EQ(kept, ProcText::keyedValues(text, keys)) << text;
    }
}

TEST(MetricsProcText, NetCounters) {
    const char* dev =
        "Inter-|   Receive                                                |  Transmit\n"
        " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
        "    lo: 500 5 0 0 0 0 0 0 500 5 0 0 0 0 0 0\n"
        " wlan0: 1000 10 0 0 0 0 0 0 2000 20 0 0 0 0 0 0\n"
        " wlan1: 7 1 0 0\n";
    auto c = ProcText::netCounters(dev, "wlan0");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->rx, 1000u);
    EXPECT_EQ(c->tx, 2000u);
    EXPECT_FALSE(ProcText::netCounters(dev, "wlan1"));
    EXPECT_FALSE(ProcText::netCounters(dev, "eth9"));
    EXPECT_FALSE(ProcText::netCounters(dev, ""));
}

TEST(MetricsRules, CpuLoadsWrapAndClamp) {
    using T = ProcText::CpuTicks;
    // A counter that wrapped past 2^64 still gives its delta; a processor that did not move is idle.
    std::vector<T> before{T{UINT64_MAX - 9, 0, 100, 0}, T{5, 5, 5, 5}};
    std::vector<T> after{T{10, 0, 120, 0}, T{5, 5, 5, 5}};
    auto loads = MetricsRules::cpuLoads(before, after);
    ASSERT_TRUE(loads);
    EXPECT_DOUBLE_EQ((*loads)[0], 1 - 20.0 / 40.0);
    EXPECT_DOUBLE_EQ((*loads)[1], 0.0);
    EXPECT_DOUBLE_EQ(MetricsRules::mean(*loads), 0.25);
    // A changed processor count gives no loads; so does the first pass.
    EXPECT_FALSE(MetricsRules::cpuLoads({T{}}, after));
    EXPECT_FALSE(MetricsRules::cpuLoads({}, after));
    EXPECT_EQ(MetricsRules::mean({}), 0);
    // An idle counter that went back (a reset) wraps to a huge delta: the load stays within 0 … 1.
    auto odd = MetricsRules::cpuLoads({T{5, 0, 10, 0}}, {T{10, 0, 5, 0}});
    EXPECT_GE((*odd)[0], 0.0);
    EXPECT_LE((*odd)[0], 1.0);
}

TEST(MetricsRules, MemoryFieldsFromLinuxFiles) {
    auto meminfo = ProcText::keyedValues(
        "MemTotal: 1000 kB\nMemFree: 100 kB\nMemAvailable: 300 kB\nActive: 400 kB\nAnonPages: 250 kB\n"
        "Active(file): 70 kB\nInactive(file): 30 kB\nUnevictable: 1 kB\nSUnreclaim: 2 kB\nKernelStack: 3 kB\n"
        "PageTables: 4 kB\nZswap: 20 kB\nZswapped: 60 kB\nSwapTotal: 500 kB\nSwapFree: 200 kB\n");
    auto vmstat = ProcText::spacedValues("pswpin 11\npswpout 22\nzswpin 33\n");
    auto r = MetricsRules::memory(meminfo, vmstat);
    ASSERT_TRUE(r);
    const double K = 1024;
    EXPECT_EQ(r->memTotal, 1000 * K);
    EXPECT_EQ(r->anonymous, 250 * K);
    EXPECT_EQ(r->wired, 10 * K);
    EXPECT_EQ(r->compressorOccupied, 20 * K);
    EXPECT_EQ(r->compressorStored, 60 * K);
    EXPECT_EQ(r->fileBacked, 100 * K);
    EXPECT_EQ(r->memFree, 100 * K);
    EXPECT_EQ(r->memUsed, (1000 - 300) * K) << "total less available";
    EXPECT_EQ(r->swapUsed, 300 * K);
    EXPECT_EQ(r->swapIns, 11u);
    EXPECT_EQ(r->swapOuts, 22u);
    EXPECT_EQ(r->decompressions, 33u);
    EXPECT_EQ(MetricsRules::availablePercent(meminfo), 30);
    // Without zswap the compressor is empty and nothing is decompressed.
    auto plain = MetricsRules::memory(ProcText::keyedValues("MemTotal: 10 kB\n"), ProcText::spacedValues("pswpin 1\n"));
    EXPECT_EQ(plain->compressorOccupied, 0);
    EXPECT_EQ(plain->decompressions, 0u);
    EXPECT_FALSE(MetricsRules::memory({}, {}));
    // A kernel without MemAvailable: anonymous, kernel and compressed memory.
    meminfo.erase("MemAvailable");
    EXPECT_EQ(MetricsRules::memory(meminfo, vmstat)->memUsed, (250 + 10 + 20) * K);
}

// A desktop's memory as its kernel reports it, most of it page cache kept on the active list (the
// shape of the machine the readings were checked on): in use is what `free` calls used (total less
// available, 3.0 GiB here), not the 9 GiB that counting the active list gives.
TEST(MetricsRules, MemoryInUseLeavesThePageCacheOut) {
    auto meminfo = ProcText::keyedValues(
        "MemTotal:       24682128 kB\nMemFree:         9518232 kB\nMemAvailable:   21536400 kB\n"
        "Buffers:          412340 kB\nCached:         11820144 kB\nSwapCached:            0 kB\n"
        "Active:          9396520 kB\nInactive:        4877196 kB\nActive(anon):    1981240 kB\n"
        "Inactive(anon):   372208 kB\nActive(file):    7415280 kB\nInactive(file):  4504988 kB\n"
        "Unevictable:       23272 kB\nMlocked:           20012 kB\nSwapTotal:             0 kB\n"
        "SwapFree:              0 kB\nZswap:                 0 kB\nZswapped:              0 kB\n"
        "AnonPages:       2351452 kB\nShmem:             12636 kB\nKReclaimable:     379560 kB\n"
        "Slab:             527784 kB\nSReclaimable:     379560 kB\nSUnreclaim:       148224 kB\n"
        "KernelStack:       15192 kB\nPageTables:        39704 kB\n");
    auto r = MetricsRules::memory(meminfo, {});
    ASSERT_TRUE(r);
    const double used = (24682128.0 - 21536400.0) * 1024;  // `free -b`'s used column for this file
    EXPECT_EQ(r->memUsed, used);
    EXPECT_LT(r->memUsed, 3.1 * 1073741824.0);
}

// The sampler keeps only the lines the memory figures read. Every line of a whole meminfo and vmstat
// gets a value of its own, so a figure that reads a line the kept keys leave out comes out different.
TEST(MetricsRules, TheKeptLinesGiveTheFiguresOfTheWholeFiles) {
    const char* names[] = {"MemTotal", "MemFree", "MemAvailable", "Buffers", "Cached", "SwapCached", "SwapFree", "Active",
                           "Inactive", "Active(anon)", "Inactive(anon)", "Active(file)", "Inactive(file)",
                           "Unevictable", "Mlocked", "SwapTotal", "Zswap", "Zswapped", "Dirty",
                           "AnonPages", "Mapped", "Shmem", "KReclaimable", "Slab", "SReclaimable", "SUnreclaim",
                           "KernelStack", "PageTables", "CommitLimit", "Committed_AS", "HugePages_Total"};
    std::string meminfo = "MemTotal: 100000 kB\n", vmstat;
    uint64_t value = 7;
    for (const char* name : names) {
        if (std::string(name) != "MemTotal") meminfo += std::string(name) + ": " + std::to_string(value += 13) + " kB\n";
        vmstat += std::string(name) + " " + std::to_string(value) + "\n";
    }
    for (const char* name : {"nr_free_pages", "pswpin", "pswpout", "pgfault", "zswpin", "zswpout", "workingset_refault"})
        vmstat += std::string(name) + " " + std::to_string(value += 17) + "\n";

    const auto wholeInfo = ProcText::keyedValues(meminfo), keptInfo = ProcText::keyedValues(meminfo, MetricsRules::meminfoKeys);
    const auto wholeStat = ProcText::spacedValues(vmstat), keptStat = ProcText::spacedValues(vmstat, MetricsRules::vmstatKeys);
    EXPECT_EQ(keptInfo.size(), MetricsRules::meminfoKeys.size());
    EXPECT_EQ(keptStat.size(), MetricsRules::vmstatKeys.size());
    for (const auto& [key, v] : keptInfo) EXPECT_EQ(v, wholeInfo.at(key)) << key;
    for (const auto& [key, v] : keptStat) EXPECT_EQ(v, wholeStat.at(key)) << key;

    auto figures = [](const ProcText::Values& info, const ProcText::Values& stat) {
        auto r = MetricsRules::memory(info, stat).value_or(MetricsRules::MemoryRead{});
        return std::vector<double>{r.memTotal, r.memUsed, r.anonymous, r.wired, r.compressorOccupied, r.compressorStored,
                                   r.fileBacked, r.memFree, r.swapUsed, double(r.swapIns), double(r.swapOuts),
                                   double(r.decompressions), double(MetricsRules::availablePercent(info).value_or(-1)),
                                   double(MetricsRules::pressureLevel({}, info))};
    };
    EXPECT_EQ(figures(keptInfo, keptStat), figures(wholeInfo, wholeStat));
    // Each kept line matters: without it a figure changes (no key is kept for nothing).
    for (std::string_view key : MetricsRules::meminfoKeys) {
        auto without = keptInfo;
        without.erase(std::string(key));
        EXPECT_NE(figures(without, keptStat), figures(keptInfo, keptStat)) << key;
    }
}

TEST(MetricsRules, PressureLevels) {
    auto mem = [](uint64_t avail) { return ProcText::Values{{"MemTotal", 1000}, {"MemAvailable", avail}}; };
    struct Case {
        std::optional<double> some, full;
        uint64_t available;
        int level;
    };
    const Case cases[] = {
        {0.0, 5.0, 900, 4},       {0.0, 4.99, 900, 1},      {10.0, 0.0, 900, 2},   {9.99, 0.0, 10, 1},
        {std::nullopt, std::nullopt, 49, 4}, {std::nullopt, std::nullopt, 50, 2}, {std::nullopt, std::nullopt, 149, 2},
        {std::nullopt, std::nullopt, 150, 1},
    };
    for (const auto& c : cases) {
        ProcText::Pressure p{c.some, c.full};
        EXPECT_EQ(MetricsRules::pressureLevel(p, mem(c.available)), c.level) << c.available;
    }
    EXPECT_EQ(MetricsRules::pressureLevel({}, {}), 1);
    EXPECT_DOUBLE_EQ(MetricsRules::wrappingRate(5, UINT64_MAX, 2), 3.0);
    EXPECT_EQ(MetricsRules::wrappingRate(5, 1, 0), 0);
}

}  // namespace
}  // namespace vorn
