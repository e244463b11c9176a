/*
 * Pins the wording, rounding and warning levels of the read-outs on the console. ReadoutText makes
 * the bar and caption strings, MemoryPressure rates memory, and wholeNumberText writes whole
 * numbers without a float format. Missing or non-finite readings become a dash in most texts, so
 * they cannot be mistaken for a real zero. Rounding differs between helpers, which is why many
 * cases sit exactly on a half or next to a limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "VornCore/console/ReadoutText.h"
#include "VornCore/metrics/MemoryPressure.h"
#include "VornCore/text/WholeNumberText.h"
#include "VornCore/weather/Weather.h"

namespace vorn {
namespace {

// A reading of a temperature and code only (the chrome shows no more of it).
Weather::Snapshot weatherReading(double temp, int code) {
    Weather::Snapshot s;
    s.temp = temp;
    s.code = code;
    return s;
}


const std::string kDash = "\u2014";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Sizes are divided by 2^30 although the texts say GB.
constexpr double GiB = 1073741824.0;

TEST(ConsoleReadoutsText, WeatherRoundsHalvesAwayFromZero) {
    struct Case {
        std::optional<Weather::Snapshot> snapshot;
        std::string text;
    };
    // A half goes away from zero, so -0.5 gives -1, and -0.4 gives 0 without a minus sign. The
    // code picks the symbol; 42 matches no known group and falls back to a bullet. NaN loses only
    // its number, and the symbol and degree sign stay.
    const Case cases[] = {
        {std::nullopt, "WX " + kDash},
        {weatherReading(71.5, 0), "\u2600 72\u00B0"},
        {weatherReading(-0.5, 3), "\u2601 -1\u00B0"},
        {weatherReading(-0.4, 61), "\u2602 0\u00B0"},
        {weatherReading(12.49, 45), "\u224B 12\u00B0"},
        {weatherReading(kNaN, 95), "\u26A1 " + kDash + "\u00B0"},
        {weatherReading(20, 42), "\u2022 20\u00B0"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadoutText::weather(c.snapshot), c.text);
    EXPECT_EQ(ReadoutText::ai(std::nullopt), "AI " + kDash);
    EXPECT_EQ(ReadoutText::ai(std::string("5H 40%")), "5H 40%");
}

// The read-outs' whole numbers are written without a float format, to the same text.
TEST(WholeNumberText, WritesWhatTheFloatFormatWrites) {
    struct Case {
        double value;
        const char* text;
    };
    // Halves go to the even neighbour, as in "{:.0f}": 0.5 gives 0, 1.5 and 2.5 both give 2. A
    // negative value that rounds to zero keeps its sign, unlike in the weather text. 1e20 is
    // beyond the range of a 64-bit integer, so converting to one cannot cover every input.
    const Case cases[] = {
        {0, "0"},          {0.5, "0"},          {1.5, "2"},     {2.5, "2"},        {-2.5, "-2"},
        {-0.5, "-0"},      {-0.3, "-0"},        {-0.0, "-0"},   {12.4999, "12"},   {99.5, "100"},
        {-1234.51, "-1235"}, {999999999999999.0, "999999999999999"}, {1e15, "1000000000000000"},
        {1e20, "100000000000000000000"}, {std::numeric_limits<double>::quiet_NaN(), "nan"},
        {std::numeric_limits<double>::infinity(), "inf"}, {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(wholeNumberText(c.value), c.text) << c.value;
    // Every half, and values on either side of it, across the range the read-outs see.
    for (int k = -5000; k <= 5000; ++k)
        for (double v : {k + 0.5, k - 0.5, k + 0.4999999999, k + 0.5000000001, std::ldexp(double(k), -7)})
            ASSERT_EQ(wholeNumberText(v), fmt::format("{:.0f}", v)) << v;
}

TEST(ConsoleReadoutsText, CoreBarsQuantiseAndMoveOnlyOnRealChange) {
    struct Case {
        double load, scale;
    };
    // Loads snap to steps of 0.05 with a floor of 0.04, so an idle core still shows a sliver:
    // 0.024 snaps to 0 and is lifted to 0.04, while 0.026 reaches 0.05. Non-finite loads give the
    // floor too.
    const Case cases[] = {{0, 0.04}, {0.01, 0.04}, {0.024, 0.04}, {0.026, 0.05}, {0.5, 0.5}, {0.52, 0.5},
                          {0.53, 0.55}, {1, 1}, {kNaN, 0.04}, {-kInf, 0.04}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ReadoutText::coreBarScale(c.load), c.scale) << c.load;
    // A difference of 0.0005 is noise, not a move, so the bar is left alone.
    EXPECT_FALSE(ReadoutText::coreBarChanges(0.5, 0.5005));
    EXPECT_TRUE(ReadoutText::coreBarChanges(0.5, 0.55));
}

TEST(ConsoleReadoutsText, WiFiSegmentsByStrength) {
    struct Case {
        std::optional<int> rssi;
        int lit;
    };
    // Limits lie 12 apart: four segments from -42 up, three down to -54, two down to -66, one down
    // to -78. No reading lights none.
    const Case cases[] = {{-42, 4}, {-43, 3}, {-54, 3}, {-55, 2}, {-66, 2}, {-67, 1},
                          {-78, 1}, {-79, 0}, {-120, 0}, {0, 4},  {std::nullopt, 0}};
    for (const auto& c : cases) EXPECT_EQ(ReadoutText::wifiSegments(c.rssi), c.lit) << c.rssi.value_or(999);
    EXPECT_EQ(ReadoutText::wifiBar(std::nullopt), "WF " + kDash);
    EXPECT_EQ(ReadoutText::wifiCaption(std::nullopt, 300.0), "WF " + kDash);
    EXPECT_EQ(ReadoutText::wifiBar(-54), "WF -54");
    // The rate is cut, not rounded: 866.9 gives 866.
    EXPECT_EQ(ReadoutText::wifiCaption(-54, 866.9), "WF -54 DBM \u00B7 866 MB/S");
    EXPECT_EQ(ReadoutText::wifiCaption(-54, std::nullopt), "WF -54 DBM") << "no rate, no separator";
    // An infinite rate is still a rate, so the separator stays and a dash takes the number's
    // place.
    EXPECT_EQ(ReadoutText::wifiCaption(-54, kInf), "WF -54 DBM \u00B7 " + kDash + " MB/S");
}

TEST(ConsoleReadoutsText, TemperatureLevelsFollowTheRule) {
    using L = ReadoutText::Level;
    struct Case {
        double t;
        L level;
        std::string text;
    };
    // 94.9 °C is amber: amber from 85, alert from 95, both inclusive.
    const Case cases[] = {{84.9, L::normal, "85\u00B0"}, {85, L::amber, "85\u00B0"}, {94.9, L::amber, "95\u00B0"},
                          {95, L::alert, "95\u00B0"}};
    // 84.9 and 85 both print as 85° but differ in level, so the level has to be taken from the raw
    // value and not from the rounded text.
    for (const auto& c : cases) {
        EXPECT_EQ(ReadoutText::temperatureLevel(c.t), c.level) << c.t;
        EXPECT_EQ(ReadoutText::temperature(c.t), c.text);
    }
    EXPECT_EQ(ReadoutText::temperature(kNaN), kDash + "\u00B0");
    EXPECT_EQ(ReadoutText::thermalWord(ReadoutText::Thermal::nominal), "T OK");
    EXPECT_EQ(ReadoutText::thermalWord(ReadoutText::Thermal::fair), "T FAIR");
    EXPECT_EQ(ReadoutText::thermalWord(ReadoutText::Thermal::serious), "T HOT");
    EXPECT_EQ(ReadoutText::thermalWord(ReadoutText::Thermal::critical), "T CRIT");
}

TEST(ConsoleReadoutsText, MemoryWordsLabelsAndFill) {
    struct Case {
        int pressure;
        double available, swapIn;
        bool ready;
        std::string word, bar;
        double fill;
    };
    // The bar shows 100 minus the available percentage, held within 0 to 100. The fill follows it
    // but has a minimum for each word: 0.55 for WARN, 0.82 for SWAP, 1.0 for CRIT. With 10
    // available, WARN keeps its 0.9 because that is already above the minimum. Swap-in counts only
    // once the rates are ready, and CRIT wins over SWAP.
    const Case cases[] = {
        {1, 60, 0, true, "OK", "MEM 40%", 0.4},     {2, 60, 0, true, "WARN", "MEM 40%", 0.55},
        {1, 60, 4, true, "SWAP", "MEM 40%", 0.82},  {1, 60, 4, false, "OK", "MEM 40%", 0.4},
        {4, 60, 9, true, "CRIT", "MEM 40%", 1.0},   {1, 120, 0, true, "OK", "MEM 0%", 0.0},
        {1, -5, 0, true, "OK", "MEM 100%", 1.0},    {2, 10, 0, true, "WARN", "MEM 90%", 0.9},
        {1, kNaN, 0, true, "OK", "MEM 0%", 0.0},
    };
    for (const auto& c : cases) {
        MemoryPressure::Reading r;
        r.pressure = c.pressure;
        r.availablePercent = c.available;
        r.swapInPerSec = c.swapIn;
        r.ratesReady = c.ready;
        EXPECT_EQ(MemoryPressure::word(r), c.word);
        EXPECT_EQ(MemoryPressure::barLabel(r), c.bar);
        EXPECT_DOUBLE_EQ(MemoryPressure::graphFill(r), c.fill);
    }
    Metrics::Sample s;
    s.availablePercent = 59;
    s.memUsed = 13 * GiB;
    s.memTotal = 32 * GiB;
    EXPECT_EQ(ReadoutText::memCaption(s), "MEM 41% \u00B7 13/32 GB");
    // Critical pressure replaces the used and total sizes with the word, while the percentage
    // stays.
    s.pressure = 4;
    EXPECT_EQ(ReadoutText::memCaption(s), "MEM 41% \u00B7 CRIT");
}

TEST(ConsoleReadoutsText, CpuAndSsdTexts) {
    EXPECT_EQ(ReadoutText::cpuBar(0.234), "CPU 23%");
    // 12.5 becomes 13; rounding halves to even would give 12.
    EXPECT_EQ(ReadoutText::cpuCaption(0.125, 8), "CPU 13% \u00B7 8 cores");
    EXPECT_EQ(ReadoutText::cpuBar(kNaN), "CPU " + kDash + "%");
    EXPECT_EQ(ReadoutText::ssd(412 * GiB, 1000 * GiB), "SSD 412 GB");
    EXPECT_EQ(ReadoutText::ssd(0, 0), "SSD " + kDash);
    // A total of zero must not be divided by: it counts as normal here and prints as a dash above.
    EXPECT_EQ(ReadoutText::ssdLevel(0, 0), ReadoutText::Level::normal);
    // The first argument is what is left, so low values are the bad ones: 7 of 100 is an alert, 19
    // amber and 21 normal.
    EXPECT_EQ(ReadoutText::ssdLevel(7, 100), ReadoutText::Level::alert);
    EXPECT_EQ(ReadoutText::ssdLevel(19, 100), ReadoutText::Level::amber);
    EXPECT_EQ(ReadoutText::ssdLevel(21, 100), ReadoutText::Level::normal);
}

}  // namespace
}  // namespace vorn
