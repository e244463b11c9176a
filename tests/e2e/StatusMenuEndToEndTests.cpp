// The status menu on the running desk as it shows: opened through the driver, its section headers
// are drawn in the display font and the palette's accent colours, not as grey system text.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "VornCore/theme/Palette.h"
#include "support/TestSupport.h"
#include "tests/e2e/DriverReadings.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

bool menuBody(const Color& c) { return std::abs(c.red - 0.96) < 0.02 && std::abs(c.green - 0.96) < 0.02 && std::abs(c.blue - 0.97) < 0.02; }

TEST(StatusMenuEndToEnd, SectionHeadersShowInTheirAccentColours) {
    test::TempDir home{"vorn-e2e-menu"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv desk{"VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/empty-desk.json"};
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()) && vorn.log().find("started ") != std::string::npos; }, 30))
        << vorn.log();
    json state = vorn.ask({{"cmd", "state"}});
    ASSERT_FALSE(state["displays"].empty()) << state.dump();
    const double bar = state["displays"][0]["visible"][1].get<double>();  // the menu bar's height
    json listing = vorn.ask({{"cmd", "menu"}});
    ASSERT_EQ(listing["ok"], true) << listing.dump();
    ASSERT_EQ(listing["items"][0], "AI");
    auto shot = test::driverScreenshot(vorn, home / "shots", 2);
    ASSERT_TRUE(shot);
    if (const char* keep = std::getenv("VORN_KEEP_SHOTS")) (void)shot->writePNG(std::string(keep) + "/status-menu.png");

    // The menu hangs below the bar: its body's widest run on a row of its top margin tells where.
    const int top = int((bar + 3) * 2);
    int bestFrom = 0, bestLength = 0;
    for (int x = 0, from = 0; x <= shot->width(); ++x) {
        if (x < shot->width() && menuBody(shot->pixel(x, top))) continue;
        if (x - from > bestLength) bestFrom = from, bestLength = x - from;
        from = x + 1;
    }
    ASSERT_GT(bestLength, 2 * 150) << "the status menu is on the screen";
    // Rows follow one another below a margin of 5 points: 22 points an entry, 10 a separator. Each
    // section header is drawn in its accent of the default palette, never in the grey of a plain title.
    const Palette coral = *Palette::find("Coral");
    const std::map<std::string, size_t> accents = {{"AI", 0}, {"DESK", 1}, {"VORN", 2}, {"SYSTEM", 3}};
    double rowTop = bar + 1 + 5;
    for (const auto& item : listing["items"]) {
        const std::string title = item.get<std::string>();
        const double height = title == "-" ? 10 : 22;
        if (auto accent = accents.find(title); accent != accents.end()) {
            const SRGBColour want = coral.accents[accent->second];
            int inked = 0;
            for (int y = int(rowTop * 2); y < int((rowTop + height) * 2); ++y)
                for (int x = bestFrom; x < bestFrom + bestLength; ++x) {
                    const Color c = shot->pixel(x, y);
                    if (std::abs(c.red - want.r) < 0.04 && std::abs(c.green - want.g) < 0.04 && std::abs(c.blue - want.b) < 0.04) ++inked;
                }
            EXPECT_GT(inked, 8) << title << " in accent " << accent->second;
        }
        rowTop += height;
    }
}

}  // namespace
}  // namespace vorn
