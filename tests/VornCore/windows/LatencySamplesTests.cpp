/*
 * Checks the store of write times that is turned into a log line per app. Samples are recorded in
 * seconds into a bounded list, taken out in one go, and formatted in milliseconds with their
 * count, median and 95th percentile. Taking empties the store, so consecutive lines never count a
 * sample twice.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "VornCore/windows/LatencySamples.h"

namespace vorn {
namespace {

// The indexes fit n / 2 and 95 % of n, both rounded down: 21 samples give 10 and 19 (from 19.95).
// They count from zero into a sorted list, and no samples means no indexes.
TEST(LatencySamples, PercentileIndexes) {
    struct Case {
        size_t n;
        std::optional<LatencySamples::Percentiles> want;
    };
    const std::vector<Case> cases{
        {0, std::nullopt},
        {1, LatencySamples::Percentiles{0, 0}},
        {2, LatencySamples::Percentiles{1, 1}},
        {20, LatencySamples::Percentiles{10, 19}},
        {21, LatencySamples::Percentiles{10, 19}},
        {400, LatencySamples::Percentiles{200, 380}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LatencySamples::percentiles(c.n), c.want) << c.n;
    }
}

// Samples run from 1 to 401 ms; the first is dropped, so the oldest left is 2 ms.
TEST(LatencySamples, The401stSampleDropsTheOldest) {
    LatencySamples s;
    for (int i = 1; i <= 401; ++i) s.record(i / 1000.0);
    ASSERT_EQ(s.size(), LatencySamples::capacity);
    EXPECT_DOUBLE_EQ(s.samples().front(), 0.002);
    EXPECT_DOUBLE_EQ(s.samples().back(), 0.401);
}

TEST(LatencySamples, TakeEmptiesSoTheNextLineCoversOnlyNewWrites) {
    LatencySamples s;
    s.record(0.003);
    s.record(0.001);
    // Samples come back in the order recorded; sorting is left to the line.
    EXPECT_EQ(s.take(), (std::vector<double>{0.003, 0.001}));
    EXPECT_EQ(s.size(), 0u);
    EXPECT_EQ(LatencySamples::line("Safari", s.take()), std::nullopt);  // no writes since: no line
    s.record(0.002);
    EXPECT_EQ(s.take(), (std::vector<double>{0.002}));
}

TEST(LatencySamples, LineReadsTheSortedSamples) {
    struct Case {
        const char* what;
        std::vector<double> samples;
        std::optional<std::string> want;
    };
    // Twenty samples out of order: sorted, index 10 is 11 ms and index 19 is 20 ms.
    std::vector<double> twenty;
    for (int i = 20; i >= 1; --i) twenty.push_back(i / 1000.0);
    std::vector<double> fourHundred;
    // Falls from 39.9 ms to 0, so sorted index 200 is 20.0 ms and index 380 is 38.0 ms.
    for (int i = 0; i < 400; ++i) fourHundred.push_back((399 - i) * 0.0001);
    const std::vector<Case> cases{
        {"none", {}, std::nullopt},
        {"one sample is both", {0.01234}, "ax Safari: n=1 p50=12.3ms p95=12.3ms"},
        {"twenty", twenty, "ax Safari: n=20 p50=11.0ms p95=20.0ms"},
        {"four hundred", fourHundred, "ax Safari: n=400 p50=20.0ms p95=38.0ms"},
        {"a sample that is not a number is left out",
         {0.002, std::numeric_limits<double>::quiet_NaN(), 0.004},
         "ax Safari: n=2 p50=4.0ms p95=4.0ms"},
    };
    // With the NaN left out two samples remain, and both percentiles read index 1, hence 4.0 ms
    // twice. A NaN must go before sorting, because it has no place in the order that a sort relies
    // on.
    for (const Case& c : cases) {
        EXPECT_EQ(LatencySamples::line("Safari", c.samples), c.want) << c.what;
    }
}

// Recording drops the NaN as well, so it neither takes up room nor reaches a caller of take.
TEST(LatencySamples, NotANumberIsNotRecorded) {
    LatencySamples s;
    s.record(std::numeric_limits<double>::quiet_NaN());
    s.record(0.005);
    EXPECT_EQ(s.take(), (std::vector<double>{0.005}));
}

}  // namespace
}  // namespace vorn
