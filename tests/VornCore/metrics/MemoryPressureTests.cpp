#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "VornCore/metrics/MemoryPressure.h"

namespace vorn {
namespace {

using MemoryPressure::Reading;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Reading reading(int pressure, double available, double swapUsed, double in, double out, double unpack, bool ready) {
    return Reading{pressure, available, swapUsed, in, out, unpack, ready};
}

TEST(MemoryPressure, WordsVerdictsAndTightness) {
    struct Case {
        Reading r;
        std::string word, verdict;
        bool thrashing;
        double tightness;
    };
    const Case cases[] = {
        // Critical pressure with rates not measured: no live swapping.
        {reading(4, 50, 0, 9, 0, 0, false), "CRIT", "CRITICAL PRESSURE", true, 1.0},
        {reading(4, 50, 0, 9, 0, 0, true), "CRIT", "THRASHING \u00B7 CRITICAL", true, 1.0},
        // 4.0 pages a second is live swapping; 3.99 is not.
        {reading(1, 50, 0, 4.0, 0, 0, true), "SWAP", "THRASHING \u00B7 SWAP I/O", true, 0.82},
        {reading(1, 50, 0, 3.99, 0, 0, true), "OK", "PAGES ARE STILL", false, 0.12},
        {reading(1, 50, 0, 0, 4.0, 0, true), "SWAP", "THRASHING \u00B7 SWAP I/O", true, 0.82},
        {reading(2, 90, 0, 0, 0, 0, true), "WARN", "MEMORY PRESSURE", false, 0.55},
        {reading(3, 90, 0, 0, 0, 0, true), "WARN", "MEMORY PRESSURE", false, 0.55},
        // A rate that is not a number is no swapping at all.
        {reading(1, 50, 0, kNaN, kInf, 0, true), "OK", "PAGES ARE STILL", false, 0.12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verdict + " " + std::to_string(c.r.swapInPerSec));
        EXPECT_EQ(MemoryPressure::word(c.r), c.word);
        EXPECT_EQ(MemoryPressure::verdict(c.r), c.verdict);
        EXPECT_EQ(MemoryPressure::thrashing(c.r), c.thrashing);
        EXPECT_DOUBLE_EQ(MemoryPressure::tightness(c.r), c.tightness);
    }
    // The bar's own word never says SWAP.
    EXPECT_EQ(MemoryPressure::barWord(1), "OK");
    EXPECT_EQ(MemoryPressure::barWord(2), "WARN");
    EXPECT_EQ(MemoryPressure::barWord(3), "WARN");
    EXPECT_EQ(MemoryPressure::barWord(4), "CRIT");
    EXPECT_EQ(MemoryPressure::barWord(0), "OK");
}

TEST(MemoryPressure, PercentLabelAndFill) {
    struct Case {
        int pressure;
        double available;
        int percent;
        std::string label;
        double fill;
    };
    const Case cases[] = {
        {1, 100, 0, "MEM 0%", 0.0},   {1, 63, 37, "MEM 37%", 0.37},  {2, 90, 10, "MEM 10%", 0.55},
        {4, 90, 10, "MEM 10%", 1.0},  {1, 140, 0, "MEM 0%", 0.0},    {1, -5, 100, "MEM 100%", 1.0},
        {2, 20, 80, "MEM 80%", 0.80},
    };
    for (const auto& c : cases) {
        Reading r = reading(c.pressure, c.available, 0, 0, 0, 0, true);
        EXPECT_EQ(MemoryPressure::pressurePercent(r), c.percent);
        EXPECT_EQ(MemoryPressure::barLabel(r), c.label);
        EXPECT_DOUBLE_EQ(MemoryPressure::graphFill(r), c.fill);
    }
}

TEST(MemoryPressure, SwapAndUnpackLines) {
    const double MiB16 = 16777216.0;
    struct Case {
        Reading r;
        std::string swap, unpack;
    };
    const Case cases[] = {
        {reading(1, 50, 2.4e9, 12.4, 2.5, 339.5, true), "SWAP 2.4 GB \u00B7 12 IN 3 OUT P/S", "UNPACK 340 P/S"},
        {reading(1, 50, MiB16, 0, 0, 0, true), "SWAP NONE", "UNPACK 0 P/S"},
        {reading(1, 50, MiB16 + 1, 0, 0, 0, true), "SWAP 17 MB LEFTOVER", "UNPACK 0 P/S"},
        {reading(4, 50, 3e9, 9, 0, 5, false), "SWAP 3.0 GB", "UNPACK \u2014"},
        {reading(1, 50, 0, 0, 0, 0, false), "SWAP \u2014", "UNPACK \u2014"},
        // Non-finite readings count as nothing: never "nan MB".
        {reading(1, 50, kNaN, 0, 0, kNaN, true), "SWAP NONE", "UNPACK 0 P/S"},
        {reading(1, 50, kInf, 0, 0, kInf, false), "SWAP \u2014", "UNPACK \u2014"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MemoryPressure::swapLine(c.r), c.swap);
        EXPECT_EQ(MemoryPressure::unpackLine(c.r), c.unpack);
    }
}

TEST(MemoryPressure, Sizes) {
    const std::pair<double, std::string> cases[] = {
        {999999999, "1000 MB"}, {1e9, "1.0 GB"}, {-5, "0 MB"}, {17e6, "17 MB"}, {kNaN, "0 MB"}, {2.45e9, "2.5 GB"}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(MemoryPressure::size(bytes), text) << bytes;
}

TEST(MemoryPressure, Slices) {
    // Empty for a total that is not positive.
    EXPECT_TRUE(MemoryPressure::slices(1, 1, 1, 1, 1, 0).empty());
    EXPECT_TRUE(MemoryPressure::slices(1, 1, 1, 1, 1, kNaN).empty());
    EXPECT_TRUE(MemoryPressure::slices(1, 1, 1, 1, 1, -10).empty());

    // Unaccounted memory counts as free.
    auto s = MemoryPressure::slices(10, 20, 5, 15, 10, 100);
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0], (MemoryPressure::Slice{"app", 10, 0.1}));
    EXPECT_EQ(s[4].key, "free");
    EXPECT_DOUBLE_EQ(s[4].bytes, 50);

    // An overshoot is scaled by one factor and the fractions add up to 1.
    s = MemoryPressure::slices(100, 50, 25, 25, 0, 100);
    double sum = 0;
    for (const auto& slice : s) sum += slice.fraction;
    EXPECT_DOUBLE_EQ(s[0].bytes, 50);
    EXPECT_DOUBLE_EQ(s[1].bytes, 25);
    EXPECT_DOUBLE_EQ(sum, 1.0);

    // A negative or non-finite part is 0.
    s = MemoryPressure::slices(-30, kNaN, 10, 10, 0, 40);
    EXPECT_EQ(s[0].bytes, 0);
    EXPECT_EQ(s[1].bytes, 0);
    EXPECT_DOUBLE_EQ(s[4].bytes, 20);
    EXPECT_GE(s[4].fraction, 0);
}

TEST(MemoryPressure, ReadingsCompareByEveryField) {
    Reading a = reading(2, 40, 1e6, 1, 2, 3, true);
    Reading b = a;
    EXPECT_EQ(a, b);
    b.ratesReady = false;
    EXPECT_NE(a, b);
    Metrics::Sample s;
    s.pressure = 2;
    s.availablePercent = 40;
    s.swapUsed = 1e6;
    s.swapInPerSec = 1;
    s.swapOutPerSec = 2;
    s.decompressPerSec = 3;
    s.ratesReady = true;
    EXPECT_EQ(Reading::of(s), a);
}

}  // namespace
}  // namespace vorn
