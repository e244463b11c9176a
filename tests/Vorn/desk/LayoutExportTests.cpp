/*
 * Checks the layout export: how its numbers and text come out as JSON, and how the exporter
 * gathers repeated requests into one write. The exporter calls a builder for the content and reads
 * the file again for each cliLayout, which answers an empty object when there is nothing usable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Vorn/desk/LayoutExporter.h"
#include "Platform/files/AtomicFile.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

LayoutExport sampleExport() {
    LayoutExport e;
    e.layout = "masterCenter";
    LayoutExport::Display d;
    d.key = "A/1";
    d.name = "Built-in Retina Display";
    d.layout = "masterCenter";
    d.x = 0;
    d.y = 25.9;
    d.w = 1728;
    d.h = 1091.5;
    // The fractions tell truncation from rounding: 400.99 must become 400, and -0.5 must become 0,
    // not -1.
    d.frames = {{11, "Terminal", 8.7, 33.2, 400.99, 1000.5, true}, {12, "", -0.5, 33, 600, 1000, false}};
    d.bars = {{3, true, 410.2, 33, 8, 1000}};
    e.displays = {d};
    return e;
}

TEST(LayoutExport, GoldenTextWithEscapedSlashesAndTruncatedNumbers) {
    std::string text = sampleExport().text();
    EXPECT_EQ(text, readWholeFile(std::string(VORN_FIXTURES_DIR) + "/desk-state/layout.json").value_or(""));
    EXPECT_NE(text.find("A\\/1"), std::string::npos);
    auto j = nlohmann::json::parse(text);
    EXPECT_EQ(j["frames"][1]["x"], 0);  // -0.5 truncates toward zero
    EXPECT_EQ(j["displays"]["A/1"]["area"]["h"], 1091);
}

TEST(LayoutExport, CoordinatesTable) {
    // NaN and both infinities become 0, while finite values too large for 64 bits stop at the
    // nearest limit.
    const std::pair<double, int64_t> cases[] = {
        {1.9, 1}, {-1.9, -1}, {0.0, 0}, {std::nan(""), 0}, {INFINITY, 0}, {-INFINITY, 0},
        {1e300, std::numeric_limits<int64_t>::max()}, {-1e300, std::numeric_limits<int64_t>::min()},
    };
    for (auto [in, out] : cases) EXPECT_EQ(exportCoordinate(in), out) << in;
    LayoutExport empty;
    EXPECT_EQ(empty.text(), R"({"bars":[],"displays":{},"frames":[],"layout":""})");
}

TEST(LayoutExport, TenRedrawsWriteOnceAndCliLayoutReadsTheFile) {
    test::TempDir dir;
    auto clock = std::make_shared<ManualClock>();
    RunLoop loop(clock);
    int built = 0;
    LayoutExporter exporter(loop, dir / "layout.json", [&] {
        ++built;
        return sampleExport();
    });
    EXPECT_EQ(exporter.cliLayout(), nlohmann::json::object());  // no file yet
    for (int i = 0; i < 10; ++i) {
        exporter.writeLayoutJSON();
        loop.advance(0.01);
    }
    EXPECT_EQ(exporter.writes(), 0u);
    loop.advance(0.11);  // 0.2 s after the first request
    // The requests came at 0.00 to 0.09 s and the clock now stands at 0.21 s. A delay restarted by
    // each request would end only at 0.29 s, so the first request sets the time and later ones
    // join it.
    EXPECT_EQ(exporter.writes(), 1u);
    EXPECT_EQ(built, 1);
    loop.advance(1);
    EXPECT_EQ(exporter.writes(), 1u);
    EXPECT_EQ(exporter.cliLayout()["layout"], "masterCenter");

    // Valid JSON, but an array: it must read as an empty object, like a missing file.
    std::ofstream(dir / "layout.json") << "[1,2]";
    EXPECT_EQ(exporter.cliLayout(), nlohmann::json::object());
    std::remove((dir / "layout.json").c_str());
    EXPECT_EQ(exporter.cliLayout(), nlohmann::json::object());
}

}  // namespace
}  // namespace vorn
