/*
 * Checks the console's rail: the window rows, the workspace strip, the seam bars and the JSON file
 * that describes the rail to others. The tests hand rows and workspaces to a console and then read
 * its state, where the row rectangles and the layers of the list and the strip are kept.
 * Repainting is judged by identity: the same layer object means nothing was laid out anew. Timed
 * behaviour runs on a test clock, which is moved forward before the loop is given a turn.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/files/AtomicFile.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/graphics/TextLayer.h"
#include "tests/Vorn/console/ConsoleFixture.h"

namespace vorn::test {
namespace {

struct ConsoleRailTest : ConsoleHome {
    // Texts of the text layers under `layer`, depth first.
    static void texts(const Layer& layer, std::vector<std::string>& out) {
        // Takes the text the layer displays, so a shortened text is found in its shortened form.
        if (auto t = dynamic_cast<const TextLayer*>(&layer)) out.push_back(t->displayedText().string());
        for (const auto& sub : layer.sublayers()) texts(*sub, out);
    }
    static std::vector<std::string> allTexts(const ConsoleWindow& c) {
        std::vector<std::string> out;
        texts(c.canvasLayer(), out);
        return out;
    }
    static bool has(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }
};

TEST_F(ConsoleRailTest, RowsTagsAndTheFloatingGroup) {
    auto c = make();
    // The last two arguments mark a row as focused and as floating.
    auto floating = item(9, "Calculator", false, true);
    floating.exempt = true;
    c->setWindows({item(1, "Safari", true), item(2, "Terminal"), floating, item(3, "Notes")});
    ASSERT_EQ(c->s.rowHits.size(), 4u);
    // Given in the order 1, 2, 9, 3, the rows come out as 1, 2, 3, 9.
    EXPECT_EQ(c->s.rowHits[2].second.id, 3u) << "tiled rows first, in order";
    // The first row starts at 143. With rows 46 high and a step of 52 there are 6 points between
    // them, so the tiled rows start at 143, 195 and 247, and the floating one at 247 + 52 + 20 =
    // 319.
    EXPECT_EQ(c->s.rowHits[0].first, CGRect(0, 25 + 36 + 82, 146, 46));
    EXPECT_DOUBLE_EQ(c->s.rowHits[1].first.minY(), c->s.rowHits[0].first.minY() + 52);
    EXPECT_DOUBLE_EQ(c->s.rowHits[3].first.minY(), c->s.rowHits[2].first.minY() + 52 + 20) << "after the FLOATING header";
    EXPECT_EQ(c->s.pinHits.size(), 3u) << "floating rows have no pin";
    auto t = allTexts(*c);
    // Row numbers start at 00. The total reads 03 though four windows were given, as the floating,
    // exempt one is not counted.
    for (const char* s : {"00", "01", "02", "EXEMPT", "FLOATING", "SAFARI", "CALCULATOR", "03 ACTIVE", "NAV"})
        EXPECT_TRUE(has(t, s)) << s;
    // Unlike the pins, the draggable rows include the floating one.
    EXPECT_EQ(c->dragRows().size(), 4u);
}

TEST_F(ConsoleRailTest, TwelveRowsOnAShortDisplayStopAtTheLimit) {
    auto c = make(ConsoleWindow::Geometry{0, 25, 1512, 600});
    std::vector<ConsoleWindow::WindowItem> items;
    for (uint32_t i = 1; i <= 12; ++i) items.push_back(item(i, "App " + std::to_string(i)));
    c->setWindows(items);
    // The limit is 534, so the two checks on the last row place its bottom edge above 482 and not
    // beyond 534.
    double limit = 600 - 66;
    ASSERT_FALSE(c->s.rowHits.empty());
    EXPECT_LT(c->s.rowHits.size(), 12u);
    EXPECT_LE(c->s.rowHits.back().first.maxY(), limit);
    EXPECT_GT(c->s.rowHits.back().first.maxY() + 52, limit) << "the next row would not fit";
    EXPECT_TRUE(c->s.navRects.empty()) << "no room for the pads";
    // The ambient panel is either left out altogether or given a height of at least 150; a smaller
    // one is not acceptable.
    EXPECT_TRUE(c->s.ambientRect == CGRect() || c->s.ambientRect.height() >= 150);
}

TEST_F(ConsoleRailTest, ElbowPairNavPadsAndEmptyList) {
    auto c = make();
    c->setWindows({});
    // An empty list is a proper state with its own look: the seam becomes a pair of elbows, the
    // count reads 00, and the pads and seam bars are still laid out.
    EXPECT_TRUE(c->s.rowHits.empty());
    EXPECT_TRUE(c->s.seamIsElbowPair);
    EXPECT_TRUE(has(allTexts(*c), "00 ACTIVE"));
    EXPECT_EQ(c->s.navRects.size(), 5u);
    EXPECT_EQ(c->s.seamBars.size(), 16u);
    EXPECT_NE(c->s.spectrumTimer, 0u);
    // The switch is static and read when the rail is laid out. The list is empty both times, so
    // the changed switch alone must cause the new layout that stops the timer.
    ConsoleWindow::spectrumOn = false;
    c->setWindows({});
    EXPECT_EQ(c->s.spectrumTimer, 0u);
    // With the spectrum off the bars may be gone or may stand still, but never remain in part.
    EXPECT_TRUE(c->s.seamBars.empty() || c->s.seamBars.size() == 16u);
}

TEST_F(ConsoleRailTest, StripCellsBreatheOnOneGridAcrossConsoles) {
    auto a = make();
    // The first argument is the current workspace, the second the occupied ones.
    a->setWorkspaces(0, {0, 3});
    // 1.7 is no multiple of the period of 5.2, so two consoles that simply began breathing when
    // they were made would be out of step.
    clock->advance(1.7);
    auto b = make();
    b->setWorkspaces(1, {3, 5});
    // Gives nothing for a cell without the animation, which is how the test tells a still cell
    // from a breathing one.
    auto beginOf = [](const ConsoleWindow& c, int cell) {
        auto anim = c.s.stripLayers[cell]->animation("occupied-breathe");
        return anim ? std::optional(anim->beginTime) : std::nullopt;
    };
    ASSERT_TRUE(beginOf(*a, 3));
    ASSERT_TRUE(beginOf(*b, 5));
    EXPECT_FALSE(beginOf(*a, 0)) << "the current cell does not breathe";
    // The begin time must be a multiple of 5.2. Begin times of 5.2 and 10.4, for example, differ
    // by one whole period, and the cells rise and fall together.
    EXPECT_NEAR(std::fmod(*beginOf(*a, 3), 5.2), 0, 1e-9);
    EXPECT_NEAR(std::fmod(*beginOf(*b, 5) - *beginOf(*a, 3), 5.2), 0, 1e-9);
    EXPECT_EQ(*a->s.stripLayers[0]->backgroundColor, toColor(Theme::palette().primary));
    EXPECT_EQ(*a->s.stripLayers[3]->backgroundColor, ConsoleWindow::occupiedFill());
}

TEST_F(ConsoleRailTest, DragTargetRepaintsOnlyOnChange) {
    auto c = make();
    c->setWindows({item(1, "Safari"), item(2, "Notes")});
    auto plate = c->s.listLayers.front();
    // No row and no cell is already the target of a new console, so this call changes nothing.
    c->setDragTarget(std::nullopt, std::nullopt);
    EXPECT_EQ(c->s.listLayers.front(), plate) << "equal target: no repaint";
    // The row is named by its window id, the strip cell by its index.
    c->setDragTarget(2u, 4);
    EXPECT_NE(c->s.listLayers.front(), plate);
    EXPECT_EQ(c->s.stripLayers[4]->borderWidth, 2);
    // The strip's right edge does not belong to it: 145.9 still hits a cell and 146 hits none.
    EXPECT_EQ(c->stripCell(CGPoint{145.9, 120}), 8);
    EXPECT_EQ(c->stripCell(CGPoint{146, 120}), std::nullopt);
}

// The window manager's refresh sends the same rows and workspaces again and again: the rail keeps
// its layers (a real display would repaint the whole console for each new set), and lays them out
// anew only for a change of rows, workspaces or spectrum switch.
TEST_F(ConsoleRailTest, TheSameRowsAndWorkspacesAgainKeepTheirLayers) {
    auto c = make();
    const std::vector<ConsoleWindow::WindowItem> rows = {item(1, "Safari"), item(2, "Notes")};
    c->setWindows(rows);
    c->setWorkspaces(0, {0, 2});
    // Holding the old layers keeps them alive, so a new layer cannot turn up at the same address
    // and pass for the old one.
    auto plate = c->s.listLayers.front();
    auto cell = c->s.stripLayers.front();
    c->setWindows(rows);
    c->setWorkspaces(0, {0, 2});
    EXPECT_EQ(c->s.listLayers.front(), plate);
    EXPECT_EQ(c->s.stripLayers.front(), cell);

    c->setWorkspaces(1, {0, 2});
    EXPECT_NE(c->s.stripLayers.front(), cell) << "another current workspace";
    auto focused = rows;
    focused[1].focused = true;
    c->setWindows(focused);
    EXPECT_NE(c->s.listLayers.front(), plate) << "another focused row";
    plate = c->s.listLayers.front();
    const bool spectrum = ConsoleWindow::spectrumOn;
    // The rows stay equal here, so only the switch can bring about the new layout. It is put back
    // right after the call because other tests share it.
    ConsoleWindow::spectrumOn = !spectrum;
    c->setWindows(focused);
    ConsoleWindow::spectrumOn = spectrum;
    EXPECT_NE(c->s.listLayers.front(), plate) << "the spectrum switched";
}

TEST_F(ConsoleRailTest, RailExportWritesOnceAfterABurstWithTheLastRows) {
    auto c = make();
    // Each pass replaces the second row, the last one with id 14 and the name Notes/4.
    for (int i = 0; i < 5; ++i) c->setWindows({item(1, "Safari"), item(uint32_t(10 + i), "Notes/" + std::to_string(i))});
    EXPECT_FALSE(Paths::exists(c->railPath));
    // Together the two steps hold the delay between 0.19 and 0.21 seconds after the burst.
    clock->advance(0.19);
    loop.runOnce(0);
    EXPECT_FALSE(Paths::exists(c->railPath)) << "debounced";
    clock->advance(0.02);
    loop.runOnce(0);
    auto text = readWholeFile(c->railPath);
    ASSERT_TRUE(text);
    // The slash in the name is written escaped, and the keys stand in a fixed order that this text
    // search relies on.
    EXPECT_NE(text->find("\"id\":14,\"name\":\"Notes\\/4\""), std::string::npos) << *text;
    EXPECT_EQ(text->find("\"id\":13"), std::string::npos);
    // The cog's rectangle ends at the right edge of the display: 1476 + 36 = 1512.
    EXPECT_NE(text->find("\"cog\":{\"h\":26,\"w\":36,\"x\":1476,\"y\":30}"), std::string::npos);
}

TEST_F(ConsoleRailTest, RailExportCreatesItsFolderAndWarnsOncePerFailureStreak) {
    auto c = make();
    // Neither folder exists yet, so the export has to create both levels.
    c->railPath = home / "deep/er/rail.json";
    c->setWindows({});
    clock->advance(0.3);
    loop.runOnce(0);
    EXPECT_TRUE(Paths::exists(c->railPath));
    c->railPath = home / "rail.json/is-a-file-parent";  // rail.json below a regular file: cannot write
    ASSERT_TRUE(writeFileAtomically(home / "rail.json", "x"));
    // Each pass a changed row set, as the rail exports only what changed.
    for (int i = 0; i < 3; ++i) {
        c->setWindows({item(uint32_t(1 + i), "Notes")});
        clock->advance(0.3);
        loop.runOnce(0);
    }
    // Three exports fail in a row and leave a single line in the log.
    EXPECT_EQ(logCount("rail: cannot write"), 1u);
}

}  // namespace
}  // namespace vorn::test
