// The desk commands: swapping along the tree, resizing, flipping a split, the centre pin, dwindle
// presets, the layout model and picker anchor, the theme step and its write-back, the feedback line.
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/system/HostInfo.h"
#include "Vorn/VornVersion.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/console/DeskConsoleWindows.h"
#include "Vorn/windows/DeskServiceHooks.h"
#include "Vorn/windows/FindPanelToggle.h"
#include "Vorn/windows/DeskCommands.h"
#include "tests/Vorn/tiling/DeskInputDesk.h"

namespace vorn::test {
namespace {

using DeskCommandsTest = DeskInputDesk;

// The desk's services as the desk commands see them: the layout picker and the live switch recorded.
class ServicesRecorder final : public DeskServiceHooks {
public:
    // A test sets only the callback it needs; a call with no callback set is ignored.
    std::function<void(const CGRect&, LayoutKind, int, const std::vector<DeskShape>&, const std::optional<std::string>&)> layouts;
    std::function<void(bool)> live;

    void start() override {}
    void startCards() override {}
    void configApplied(const VornConfig&) override {}
    void reopenPanels() override {}
    void toggleLayouts(const CGRect& anchor, LayoutKind kind, int windowCount, const std::vector<DeskShape>& shapes,
                       const std::optional<std::string>& current) override {
        if (layouts) layouts(anchor, kind, windowCount, shapes, current);
    }
    void claudeLiveChanged(bool on) override {
        if (live) live(on);
    }
    // Answers that no tile was closed.
    bool closeTile(const std::string&) override { return false; }
};

TEST_F(DeskCommandsTest, SwapWrapsAroundTheTreeAndIgnoresWhatItCannotSwap) {
    struct Case {
        const char* name;
        std::vector<WindowID> tiles;
        std::optional<WindowID> focus;
        int offset;
        std::vector<WindowID> after;
        std::string line;
    };
    const Case cases[] = {
        {"next of the last wraps to the first", {1, 2, 3}, 3, 1, {3, 2, 1}, "⇄ #3 ↔ #1 (keyboard)"},
        {"previous of the first wraps to the last", {1, 2, 3}, 1, -1, {3, 2, 1}, "⇄ #1 ↔ #3 (keyboard)"},
        {"next in the middle", {1, 2, 3}, 2, 1, {1, 3, 2}, "⇄ #2 ↔ #3 (keyboard)"},
        {"one tile", {1}, 1, 1, {1}, "⇄ swap ignored — #1 not in the current tree (1 tiles)"},
        {"no focus", {1, 2}, std::nullopt, 1, {1, 2}, "⇄ swap ignored — no focused tile (focused=nil)"},
    };
    for (const auto& c : cases) {
        // The tree and the window table are both emptied, since the cases use the same window ids
        // again.
        for (WindowID id : space().tree.ids()) space().tree.remove(id);
        wm->windows.clear();
        for (WindowID id : c.tiles) manage(id);
        wm->focused = c.focus;
        // What the setup logged is taken off here, so the lines read after the command are its
        // own.
        lines();
        wm->commands->swap(c.offset);
        // A swap exchanges two places and leaves the rest: next of #3 in {1, 2, 3} wraps to #1 and
        // gives {3, 2, 1}, where a rotation would give {3, 1, 2}.
        EXPECT_EQ(space().tree.ids(), c.after) << c.name;
        auto said = lines();
        EXPECT_NE(std::find(said.begin(), said.end(), c.line), said.end()) << c.name << "\n" << log.dump();
    }
}

TEST_F(DeskCommandsTest, ResizeMovesBothSidesInMasterCentreAndTheRatioInDwindle) {
    // One window, alone in the centre, and narrow centre columns: the layout pass then keeps the
    // side fractions as the command set them.
    manage(1);
    space().layoutKind = LayoutKind::masterCenter;
    space().master.sideBySideMinWidth = 100;
    struct Case {
        double left, right, by, wantLeft, wantRight;
    };
    // A side moves by a quarter of the step, against its sign: 0.225 - 0.1 / 4 = 0.2. Each side is
    // limited by itself, so 0.09 and 0.1 both stop at 0.08, while in the last case 0.64 stops at
    // 0.65 and 0.1 still reaches 0.125.
    const Case cases[] = {
        {0.225, 0.225, 0.1, 0.2, 0.2},     // growing widens the centre by 0.025 a side
        {0.225, 0.3, -0.1, 0.25, 0.325},   // shrinking narrows it
        {0.09, 0.1, 0.1, 0.08, 0.08},      // never below 0.08
        {0.64, 0.1, -0.1, 0.65, 0.125},    // never above 0.65
    };
    for (const auto& c : cases) {
        space().master.setLeftFrac(c.left);
        space().master.setRightFrac(c.right);
        // No window has the focus yet, and both sides move all the same; in dwindle below the
        // focus is required.
        wm->commands->resize(c.by);
        EXPECT_NEAR(space().master.leftFrac(), c.wantLeft, 1e-9);
        EXPECT_NEAR(space().master.rightFrac(), c.wantRight, 1e-9);
    }
    // Dwindle: only with a focused window, and then the focused tile grows.
    manage(2);
    space().layoutKind = LayoutKind::dwindle;
    // The slots come from the last layout pass, so a pass is run before each reading, also after
    // the resize that must change nothing.
    layOut();
    const Rect before = slot(1);
    wm->commands->resize(0.1);
    layOut();
    EXPECT_EQ(slot(1), before) << "no focused window: nothing";
    wm->focused = 1;
    wm->commands->resize(0.1);
    layOut();
    // Only the direction is checked: a positive step makes the focused tile wider, by an amount
    // that depends on the split.
    EXPECT_GT(slot(1).w, before.w);
}

// In master-centre the focused window decides. The centre flips when that window is in the centre
// set or when the set is empty; with a centre pinned elsewhere, and in dwindle, the split in the
// tree flips.
TEST_F(DeskCommandsTest, ToggleSplitFlipsTheCentreOrTheTreeSplit) {
    struct Case {
        const char* name;
        LayoutKind kind;
        std::set<WindowID> centre;
        WindowID focus;
        bool centreFlips;
    };
    const Case cases[] = {
        {"side window, empty centre set: the centre", LayoutKind::masterCenter, {}, 3, true},
        {"centre window: the centre", LayoutKind::masterCenter, {1}, 1, true},
        {"side window, pinned centre: the tree", LayoutKind::masterCenter, {1}, 3, false},
        {"dwindle: the tree", LayoutKind::dwindle, {}, 3, false},
    };
    for (const auto& c : cases) {
        for (WindowID id : space().tree.ids()) space().tree.remove(id);
        wm->windows.clear();
        for (WindowID id : {1, 2, 3}) manage(id);
        space().layoutKind = c.kind;
        space().master.centre = c.centre;
        space().master.centreStacked = false;
        space().master.centreOrientationLocked = false;
        // Set beforehand to show the difference: a flip by hand clears it and locks the
        // orientation, while a flip in the tree leaves it at 2.
        space().master.centreStackedBy = 2;
        wm->focused = c.focus;
        layOut();
        // Taken after the layout pass and right before the command, so a difference can only come
        // from the toggle.
        const auto before = space().tree.snapshot();
        wm->commands->toggleSplit();
        EXPECT_EQ(space().master.centreStacked, c.centreFlips) << c.name;
        EXPECT_EQ(space().master.centreOrientationLocked, c.centreFlips) << c.name;
        EXPECT_EQ(space().master.centreStackedBy.has_value(), !c.centreFlips) << c.name;
        if (c.centreFlips) {
            EXPECT_TRUE(logged("centre → rows (manual)")) << c.name;
        }
        // The tree's split above the focused tile turns exactly when the centre does not.
        EXPECT_EQ(space().tree.snapshot() == before, c.centreFlips) << c.name;
    }
}

// The second argument pins with true and toggles when it is empty. The answer says whether the
// command was handled, not whether something changed.
TEST_F(DeskCommandsTest, CentrePinKeepsTheShownCentreAndAnswersWhatItHandled) {
    for (WindowID id : {1, 2, 3}) manage(id);
    // The workspace is still in dwindle here, so even a managed window is refused.
    EXPECT_FALSE(wm->commands->setCentre(2, true)) << "dwindle workspaces have no centre";
    EXPECT_FALSE(wm->commands->setCentre(99, true)) << "unmanaged";
    space().layoutKind = LayoutKind::masterCenter;
    // The window already shown in the centre stays there.
    EXPECT_TRUE(wm->commands->setCentre(1, true));
    EXPECT_EQ(space().master.centre, (std::set<WindowID>{1}));
    EXPECT_TRUE(wm->commands->setCentre(1, true)) << "already pinned: handled, nothing changes";
    space().master.centre.clear();
    // Pinning a second window into an empty set pins the shown centre window too.
    EXPECT_TRUE(wm->commands->setCentre(3, std::nullopt));
    EXPECT_EQ(space().master.centre, (std::set<WindowID>{1, 3}));
    EXPECT_TRUE(logged("centre → [1, 3]"));
    EXPECT_TRUE(wm->commands->isCentre(3));
    // Unpinning the window that stacked the centre unstacks it.
    space().master.centreStacked = true;
    // Window 3 is named as the one that stacked the centre; when it leaves the set, the stacking
    // it caused has to go too.
    space().master.centreStackedBy = 3;
    // The same call as before, but 3 is now pinned, so the toggle takes it out.
    EXPECT_TRUE(wm->commands->setCentre(3, std::nullopt));
    EXPECT_EQ(space().master.centre, (std::set<WindowID>{1}));
    EXPECT_FALSE(space().master.centreStacked);
    EXPECT_FALSE(wm->commands->isCentre(3));
}

// The model's current choice depends on the layout: the master shape in master-centre, the name of
// the last preset in dwindle.
TEST_F(DeskCommandsTest, DwindlePresetRebuildsFlashesAndIsTheModelsCurrentChoice) {
    for (WindowID id : {1, 2, 3, 4}) manage(id);
    space().layoutKind = LayoutKind::masterCenter;
    space().master.shape = "1|c2|1";
    struct Case {
        DwindlePreset preset;
        const char* flash;
    };
    const Case cases[] = {{DwindlePreset::columns, "DWINDLE · COLUMNS"},
                          {DwindlePreset::rows, "DWINDLE · ROWS"},
                          {DwindlePreset::grid, "DWINDLE · 2-COL GRID"},
                          {DwindlePreset::mainStack, "DWINDLE · MAIN + STACK"}};
    {
        // Read before any preset is applied, while the workspace is still in master-centre.
        DeskLayoutModel model = wm->commands->layoutModel(*display);
        EXPECT_EQ(model.kind, LayoutKind::masterCenter);
        EXPECT_EQ(model.current, std::optional<std::string>("1|c2|1")) << "master-centre: the shape";
        EXPECT_EQ(model.windowCount, 4);
        EXPECT_FALSE(model.shapes.empty());
    }
    for (const auto& c : cases) {
        wm->commands->applyDwindlePreset(c.preset, *display);
        EXPECT_EQ(space().layoutKind, LayoutKind::dwindle);
        // The flash goes to the display the preset was applied on, found by its key.
        EXPECT_EQ(console->flashes.back(), (RecordingConsole::Flash{display->key, c.flash}));
        DeskLayoutModel model = wm->commands->layoutModel(*display);
        // The name has to be spelled as in the model's preset list, or the picker could not find
        // the current one in it.
        EXPECT_EQ(model.current, std::optional<std::string>(rawValue(c.preset)));
        EXPECT_EQ(model.presets, (std::vector<std::string>{"columns", "rows", "grid", "main-stack"}));
    }
    // The last case was main + stack. The log counts workspaces from 1, so index 0 reads "ws 1".
    EXPECT_TRUE(logged("dwindle preset → main-stack on " + display->key + " ws 1"));
    // Rebuilding the tree four times has lost no window.
    EXPECT_EQ(space().tree.count(), 4);
    // Another workspace never had a preset.
    display->current = 1;
    EXPECT_EQ(wm->commands->layoutModel(*display).current, std::nullopt);
    EXPECT_EQ(wm->commands->layoutModel(*display).windowCount, 0);
}

TEST_F(DeskCommandsTest, LayoutPickerAnchorsAtTheSlotOnlyInTheFullLook) {
    manage(1);
    std::vector<CGRect> anchors;
    auto services = std::make_shared<ServicesRecorder>();
    // The recorder keeps each anchor in order, so the last one belongs to the case just run.
    services->layouts = [&](const CGRect& at, LayoutKind, int count, const std::vector<DeskShape>&, const std::optional<std::string>&) {
        anchors.push_back(at);
        EXPECT_EQ(count, 1);
    };
    wm->services = services;
    const Rect slotBox{300, 4, 80, 20};
    // Slots count from the top of the screen and the picker's rectangle from the bottom. The slot
    // ends 4 + 20 = 24 below the top, so its lower edge is at the primary height minus 24.
    const CGRect atSlot(300, wm->primaryHeight - 24, 80, 20);
    struct Case {
        const char* name;
        std::optional<Rect> anchor;
        bool plain;
        bool chrome;
        bool atAnchor;  // else the 120 × 24 box 8 pt below the top of the tiling area
    };
    // The slot is used only when all conditions hold: an anchor with a real size, the full look
    // and chrome on. Each later case breaks one of them, the last with a width of 0.
    const Case cases[] = {
        {"anchor, full look", slotBox, false, true, true},
        {"no anchor", std::nullopt, false, true, false},
        {"plain look", slotBox, true, true, false},
        {"chrome off", slotBox, false, false, false},
        {"empty anchor", Rect{300, 4, 0, 20}, false, true, false},
    };
    for (const auto& c : cases) {
        Theme::plain = c.plain;
        wm->chromeOn = c.chrome;
        wm->commands->openLayoutPicker(display, c.anchor);
        ASSERT_FALSE(anchors.empty());
        const Rect area = display->tilingArea();
        // Half of the width of 120 is taken off the middle of the area to centre the box; 8 + 24
        // puts its lower edge 32 below the top of the area.
        const CGRect fallback(area.x + area.w / 2 - 60, wm->primaryHeight - (area.y + 8 + 24), 120, 24);
        EXPECT_EQ(anchors.back(), c.atAnchor ? atSlot : fallback) << c.name;
    }
    // The plain look is a global setting, so it is put back for the tests that follow.
    Theme::plain = false;
}

TEST_F(DeskCommandsTest, FindPanelHangsUnderTheConsolesApplicationSlot) {
    struct Finder final : FindPanelToggle {
        std::vector<CGRect> anchors;
        void toggleFindPanel(const CGRect& at) override { anchors.push_back(at); }
    };
    auto finder = std::make_shared<Finder>();
    wm->commands->finder = finder;
    // A reference into the finder, so the call made later shows up in it.
    const auto& anchors = finder->anchors;
    console->app = Rect{500, 10, 200, 30};
    wm->commands->showFind();
    ASSERT_EQ(anchors.size(), 1u);
    // The slot's lower edge lies 10 + 30 = 40 below the top of the screen; the panel gets the same
    // box measured from the bottom.
    EXPECT_EQ(anchors[0], CGRect(500, wm->primaryHeight - 40, 200, 30));
}

TEST_F(DeskCommandsTest, FeedbackContextNamesTheSystemTheDeskAndTheTheme) {
    // The system and processor are fixed, so the expected line is the same on whatever machine
    // runs the test.
    HostInfo::overrideForTesting(HostInfo::OSVersion{6, 18, "Linux"}, std::string("x86_64"));
    manage(1);
    manage(2, "App", 3);
    // The version and the theme name are taken from the running code, so a new version or another
    // default theme does not break the line.
    EXPECT_EQ(wm->commands->feedbackContext(), std::string("Vorn ") + kAppVersion +
                                         " · Linux 6.18 · x86_64 · 1 display(s) · 2 windows · DWINDLE · theme " +
                                         Theme::palette().name);
    space().layoutKind = LayoutKind::masterCenter;
    EXPECT_NE(wm->commands->feedbackContext().find(" · MASTER·C · "), std::string::npos);
    // Ends the override, which would otherwise reach into other tests.
    HostInfo::overrideForTesting(std::nullopt, std::nullopt);
}

TEST_F(DeskCommandsTest, NextThemeWritesTheQualifiedNameThatAReloadFindsAgain) {
    Theme::setPalette(Palette::scannerRed());
    // The old layers are held by shared pointers. That keeps them alive, so a new layer cannot get
    // the address of an old one and be mistaken for it.
    const std::vector<std::shared_ptr<Layer>> before = display->console().canvasLayer().sublayers();
    wm->commands->nextTheme();
    EXPECT_TRUE(logged("theme → DASH/Scanner Red")) << log.dump();
    // Every console is drawn again in the new palette, not just the bars.
    const auto& after = display->console().canvasLayer().sublayers();
    // Counts the layers that were not there before; identity is what matters here, not what they
    // look like.
    const auto redrawn = std::count_if(after.begin(), after.end(), [&](const auto& layer) {
        return std::find(before.begin(), before.end(), layer) == before.end();
    });
    EXPECT_GT(redrawn, 0) << "the console's drawing was made again";
    // Another palette is set in between, so the last check can only pass through the name read
    // back from the file.
    Theme::setPalette(Palette::amber());
    // A second config on the same file, loaded as at launch, knows nothing of the first one's
    // state. Only what was written to disk can give it the theme name.
    AppConfig reread(config.url(), loop);
    reread.reload(AppConfig::ReloadCause::launch);
    EXPECT_EQ(reread.effective().themeName, "DASH/Scanner Red");
    // The qualified name has to lead back to the palette as well, not just survive as text.
    Theme::absorb(reread.effective());
    EXPECT_EQ(Theme::palette(), Palette::scannerRed());
}

// Write-backs that fail say so through the writer and claim nothing on screen or in the log.
TEST_F(DeskCommandsTest, FailedWriteBacksFlashAndLogNothing) {
    bool live = false;
    auto services = std::make_shared<ServicesRecorder>();
    services->live = [&](bool on) { live = on; };
    wm->services = services;
    // The set is static and starts with one entry, so the write below has to keep "cpu" and add
    // "mem".
    ConsoleWindow::widgetsOff = {"cpu"};

    // First the writes that succeed, so that the silence in the second half is known to come from
    // the refusal.
    wm->commands->onClaudeLive(true);
    EXPECT_TRUE(live);
    EXPECT_EQ(console->lastText(), std::optional<std::string>("AI PLAN LIMITS · LIVE"));
    EXPECT_TRUE(logged("ai: claude_live on"));
    // Turning a widget off adds it to the set. The set is sorted, which is why the file lists
    // "cpu" before "mem".
    deskConsoleWindows(*wm).onWidgetToggle("mem", false);
    EXPECT_EQ(ConsoleWindow::widgetsOff, (std::set<std::string>{"cpu", "mem"}));
    EXPECT_NE(readWholeFile(config.url()).value_or("").find("off = [\"cpu\", \"mem\"]"), std::string::npos);

    // A file that is not UTF-8 is never replaced: every writer refuses.
    ASSERT_TRUE(writeFileAtomically(config.url(), std::string("[ai]\nclaude_live = false\nbad = \"\xff\"\n")));
    // The flash of the successful write is cleared and the flag set back, so both can show whether
    // the refused call did anything.
    console->flashes.clear();
    live = false;
    wm->commands->onClaudeLive(true);
    // The byte 0xff cannot occur in UTF-8, so this write is refused like the one before it, and
    // "ssd" must not get into the set in memory either.
    deskConsoleWindows(*wm).onWidgetToggle("ssd", false);
    EXPECT_FALSE(live);
    EXPECT_TRUE(console->flashes.empty());
    EXPECT_EQ(ConsoleWindow::widgetsOff, (std::set<std::string>{"cpu", "mem"}));
    // Emptied for the other tests, after the check above has used it.
    ConsoleWindow::widgetsOff.clear();
    // The one line comes from the first call; the refused one has added none.
    EXPECT_EQ(log.count("ai: claude_live on"), 1u);
}

}  // namespace
}  // namespace vorn::test
