// A reloaded configuration taken into the running desk: one table of changes and what each does,
// and the exempt change that must not lose a parked window.
#include <gtest/gtest.h>

#include "Vorn/config/AppConfig.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/usage/AIUsageService.h"
#include "Vorn/usage/DeskUsage.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskPlacement.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "Vorn/tiles/DeskServiceParts.h"
#include "VornCore/layout/Park.h"
#include "VornCore/theme/Palette.h"
#include "tests/Vorn/windows/LogCapture.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

// Drives VornConfig values straight through the manager's apply and reads the result from the log,
// Theme's static state and the manager's own trees and windows. Each test opens its windows, if it
// needs some, before startManager, then changes a config and applies it. The log is emptied right
// before the step under test, so that a line count covers that step alone. Where an effect arrives
// later, as a moved window does, the test advances the desk before looking.
struct ConfigApplyTest : ManagerDesk {
    LogCapture log;
    void startManager() {
        startDesk(1.0);
        // With the periodic reconcile cancelled, what the tests see comes from apply and from the
        // steps they take themselves.
        loop.cancel(wm->reconcileTimer);
    }
};

TEST_F(ConfigApplyTest, ChangesAndTheReloadLine) {
    pid_t app = launch("Editor");
    open(app, CGRect(100, 100, 500, 400));
    startManager();
    struct Case {
        const char* name;
        std::function<void(VornConfig&)> change;
        std::function<void()> before;
        std::string palette;  // the qualified name in force afterwards
        const char* line;     // a line expected in the log
    };
    // Each case starts from a default config and changes one thing. The expected text is a
    // substring: 30.7 must show as 30, cut rather than rounded, and a DASH palette is logged by
    // its bare name while its qualified name keeps the prefix.
    const Case cases[] = {
        {"gaps", [](VornConfig& c) { c.gapsInner = 30.7; }, [] {}, "Coral", "config reloaded (gaps 30/18, theme Coral, 0 rule(s)"},
        {"case-only theme is no change", [](VornConfig& c) { c.themeName = "coral"; }, [] {}, "Coral", "theme Coral"},
        {"another palette", [](VornConfig& c) { c.themeName = "ember"; }, [] {}, "Ember", "theme Ember"},
        {"DASH palette written back comes back", [](VornConfig& c) { c.themeName = "DASH/Scanner Red"; },
         [] { Theme::setPalette(Palette::scannerRed()); }, "DASH/Scanner Red", "theme Scanner Red"},
        {"unknown theme keeps the palette", [](VornConfig& c) { c.themeName = "Nope"; }, [] {}, "Coral", "theme Coral"},
        {"chrome sizes wait for the next launch", [](VornConfig& c) { c.sideRailWidth = 200; }, [] {}, "Coral",
         "config: chrome sizes changed — they take effect at the next launch"},
    };
    for (const auto& c : cases) {
        // Theme outlives a case, so Coral is put back first. The case's own preparation must
        // follow, or this reset would undo its Scanner Red.
        Theme::setPalette(*Palette::find("Coral"));
        c.before();
        VornConfig config;
        c.change(config);
        log.take();
        wm->apply(config);
        EXPECT_EQ(Theme::palette().qualifiedName(), c.palette) << c.name;
        auto lines = log.take();
        // Exactly one matching line: a missing report fails, and so does a doubled one.
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(c.line) != std::string::npos; }), 1)
            << c.name << "\n" << log.dump();
    }
    // The later cases leave gapsInner at its default, so the 30.7 of the first must not survive
    // them.
    EXPECT_DOUBLE_EQ(Theme::gapsInner, 9);

    // The floor warning once per run; rules, centre columns and the minimum column width reach
    // every workspace.
    VornConfig floor;
    floor.minColumnWidthClamped = true;
    floor.minColumnWidth = 500;
    floor.maxCentreColumns = 2;
    floor.rules.push_back(VornConfig::Rule{});
    wm->apply(floor);
    // The second pass proves two things: the warning is not repeated, and the rules are replaced
    // rather than appended, as one rule remains.
    wm->apply(floor);
    EXPECT_EQ(log.count("layout.min_column_width raised to the 500 px floor"), 1u);
    EXPECT_EQ(wm->placement->rules.size(), 1u);
    for (const auto& [key, d] : wm->displays)
        for (const auto& space : d->spaces) {
            EXPECT_EQ(space->master.maxCentreColumns, 2);
            EXPECT_DOUBLE_EQ(space->master.sideBySideMinWidth, 500);
        }
}

// The ring and the usage meters sit outside the desk: a reload must still reach both.
TEST_F(ConfigApplyTest, AReloadRearmsTheRingAndHandsTheUsageMetersTheirSettings) {
    startManager();
    ASSERT_TRUE(deskServiceParts(*wm).deskUsage->service);
    VornConfig config;
    config.aiDisabled = {"codex"};
    config.aiClaudeLive = true;
    config.aiCap5h = 40;
    // Drops what the start logged, so a hold line from then cannot stand in for the one the reload
    // must cause.
    log.take();
    wm->apply(config);
    const AIUsageService::Settings settings = deskServiceParts(*wm).deskUsage->service->settings();
    EXPECT_EQ(settings.disabled, std::set<std::string>{"codex"});
    EXPECT_TRUE(settings.liveEnabled);
    EXPECT_EQ(settings.fiveHourCap, 40.0);
    EXPECT_FALSE(settings.weeklyCap) << "a cap of 0 is no cap";
    advance(*wm, 0.1);
    EXPECT_EQ(log.count("ring: hold "), 1u) << "the ring's hold trigger armed again, once\n" << log.dump();
}

TEST_F(ConfigApplyTest, ShapeOnlyWhenItDiffersFromTheLastOne) {
    pid_t app = launch("Editor");
    open(app, CGRect(100, 100, 500, 400));
    open(app, CGRect(600, 100, 500, 400));
    startManager();
    VornConfig config;
    config.layoutShape = "1 | 1 | 1";
    log.take();
    wm->apply(config);
    EXPECT_EQ(wm->persistence->lastConfigShape, config.layoutShape);
    EXPECT_EQ(log.count("shape → "), 1u) << log.dump();
    DisplayState& d = *wm->displays.begin()->second;
    EXPECT_EQ(d.currentSpace().layoutKind, LayoutKind::masterCenter);
    wm->apply(config);
    // The log was not emptied in between, so the count of 1 is still the first apply's line.
    EXPECT_EQ(log.count("shape → "), 1u) << "the same shape again is not re-applied";
    config.layoutShape = "nonsense";
    wm->apply(config);
    EXPECT_EQ(log.count("shape: bad spec 'nonsense'"), 1u);
}

TEST_F(ConfigApplyTest, ANewlyExemptParkedWindowComesBackOnScreen) {
    pid_t notes = launch("Notes");
    pid_t editor = launch("Editor");
    uint32_t n = open(notes, CGRect(100, 100, 500, 400));
    uint32_t e = open(editor, CGRect(600, 100, 500, 400));
    uint32_t f = open(notes, CGRect(300, 300, 400, 300));
    startManager();
    DisplayState& d = *wm->displays.begin()->second;
    // The second note floats already, as one that refused its slot's size does.
    for (const auto& space : d.spaces) space->tree.remove(f);
    // The window is out of every tree by now; its flags must agree with that.
    wm->windows.at(f).floating = true;
    wm->windows.at(f).sizeChecked = true;
    // Parked on another workspace: the trees, the workspace index and the frame have to tell the
    // same story, so all three are changed.
    d.spaces[0]->tree.remove(n);
    d.spaces[3]->tree.insert(n);
    wm->windows.at(n).workspace = 3;
    wm->workspaces->park(n);
    advance(*wm, 0.5);
    const Rect visible{d.visible.minX(), d.visible.minY(), d.visible.width(), d.visible.height()};
    auto rect = [](const CGRect& r) { return Rect{r.minX(), r.minY(), r.width(), r.height()}; };
    // Without this check the test could pass on a window that never left the screen.
    ASSERT_FALSE(Park::hasDrifted(rect(frameOf(n)), visible));

    VornConfig config;
    config.exempt = {"com.example.Notes"};
    wm->apply(config);
    advance(*wm, 0.5);
    // Holds whether the window was dropped from the table or kept there as a float.
    EXPECT_FALSE(wm->windows.count(n) && !wm->windows.at(n).floating) << "no longer a tile";
    for (const auto& space : d.spaces) EXPECT_FALSE(space->tree.contains(n)) << "no tree keeps a leaf for it";
    EXPECT_GT(Park::onScreenFraction(rect(frameOf(n)), visible), 0.9) << "brought back from the parking corner";
    EXPECT_TRUE(wm->windows.count(e));
    EXPECT_EQ(wm->exemptApps, std::set<std::string>{"com.example.Notes"});
    // Both notes are taken up again as exempt floats, the one that floated already too: left as
    // it was, it would be tiled again once its slot had room.
    log.take();
    wm->discoverAll();
    advance(*wm, 0.5);
    // Two lines, one for each note: the one that was floating before must also have been let go,
    // or discovery would not report it.
    EXPECT_EQ(log.count(" exempt — floating"), 2u) << log.dump();
    EXPECT_TRUE(wm->windows.at(f).floating);
}

}  // namespace
}  // namespace vorn::test
