/*
 * Covers the text and core graphics of the deck plan. Live readings go through liveTexts, which
 * returns strings under short keys, and a reading that is missing becomes a dash instead of a
 * misleading zero. The grid and alpha tests cover how cores are laid out and how strongly each is
 * drawn.
 */
#include <gtest/gtest.h>

#include "VornCore/console/DeckPlanText.h"

namespace vorn {
namespace {

TEST(DeckPlanText, UptimeAndRate) {
    struct Up {
        std::optional<int64_t> s;
        const char* text;
    };
    // At most two units are shown and smaller ones are dropped, not rounded: 273600 seconds are 3
    // days and 14400 seconds, hence "3d 4h".
    for (auto c : {Up{59, "0m"}, Up{2520, "42m"}, Up{3600, "1h 0m"}, Up{18420, "5h 7m"}, Up{90000, "1d 1h"},
                   Up{273600, "3d 4h"}, Up{std::nullopt, "\u2014"}})
        EXPECT_EQ(DeckPlanText::uptime(c.s), c.text);
    struct Rate {
        double r;
        const char* text;
    };
    // Units are powers of 1024, so 1000 bytes are 0.98 KB and round to 1.
    for (auto c : {Rate{1048576, "1.0 MB/s"}, Rate{1000, "1 KB/s"}, Rate{0, "0 KB/s"}, Rate{3.5 * 1048576, "3.5 MB/s"}})
        EXPECT_EQ(DeckPlanText::rate(c.r), c.text);
}

TEST(DeckPlanText, LiveTexts) {
    DeckPlanText::Live v;
    v.cpu = 0.375;
    // A non-empty core list marks the load as measured; clearing it below turns the same field
    // into a dash.
    v.cores = {0.25, 0.5};
    v.memUsed = 16.0 * 1073741824;
    v.memTotal = 32.0 * 1073741824;
    v.workspace = 3;
    auto t = DeckPlanText::liveTexts(v, 59);
    EXPECT_EQ(t["rv0"], "38%");
    EXPECT_EQ(t["rv1"], "16 GB / 32 GB");
    EXPECT_EQ(t["rv2"], "\u2014");
    EXPECT_EQ(t["rv3"], "\u2014");
    EXPECT_EQ(t["bv0"], "\u2014") << "no fan: no speed, never another fact in its place";
    EXPECT_EQ(t["bv1"], "0m");
    EXPECT_EQ(t["bv2"], "0 KB/s \u2193  0 KB/s \u2191");
    EXPECT_EQ(t["bv3"], "\u2014");
    EXPECT_EQ(t["bv4"], "3 OF 9");
    // A total of zero means the memory size is unknown, so the whole text becomes a dash.
    v.memTotal = 0;
    v.fanRPM = 1200;
    v.sensors = 2;
    v.tempC = 51.6;
    t = DeckPlanText::liveTexts(v, 59);
    EXPECT_EQ(t["rv1"], "\u2014");
    EXPECT_EQ(t["bv0"], "1200 RPM");
    EXPECT_EQ(t["bv3"], "2 ONLINE");
    EXPECT_EQ(t["rv3"], "52 \u00B0C");
    // The sampler's first pass has measured no load yet: no "0%".
    v.cores.clear();
    v.cpu = 0;
    EXPECT_EQ(DeckPlanText::liveTexts(v, 59)["rv0"], "\u2014");
}

TEST(DeckPlanText, CoreGrids) {
    struct Case {
        int cores, columns, rows, cells;
    };
    // Zero cores still give one cell, so the grid never has zero rows to divide by. Sixteen cores
    // already use eight columns, and 128 then need 128 / 8 = 16 rows.
    for (auto c : {Case{0, 4, 1, 1}, Case{8, 4, 2, 8}, Case{16, 8, 2, 16}, Case{128, 8, 16, 128}}) {
        auto g = DeckPlanText::grid(c.cores, 800, 400, 1);
        EXPECT_EQ(g.columns, c.columns) << c.cores;
        EXPECT_EQ(g.rows, c.rows) << c.cores;
        EXPECT_EQ(g.cells, c.cells) << c.cores;
    }
    // 128 cores in the schematic of a 601 × 401 area: sizes held at a point.
    auto small = DeckPlanText::grid(128, 0.46 * 601 * 0.93, 0.4 * 401 * 0.88, 1);
    EXPECT_DOUBLE_EQ(small.cellHeight, 1);
    EXPECT_GT(small.cellWidth, 0);
    auto eight = DeckPlanText::grid(8, 800, 400, 1);
    EXPECT_DOUBLE_EQ(eight.cellWidth, 64);
    EXPECT_DOUBLE_EQ(eight.cellHeight, 34);
}

TEST(DeckPlanText, CoreAlphas) {
    std::vector<double> loads{1.0, 0.5};
    // The alpha rises from 0.18 at no load by 0.72 × load: 0.18 + 0.72 × 0.5 = 0.54. Indices past
    // the end of the loads count as idle.
    const double expected[] = {0.9, 0.54, 0.18, 0.18};
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(DeckPlanText::coreAlpha(loads, i), expected[i], 1e-12);
}

}  // namespace
}  // namespace vorn
