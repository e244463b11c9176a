// Saving the desk (one write after a burst, at once at quit, nothing while restoring or dormant,
// finite numbers only) and restoring it at launch: a restart puts every window back, saved values
// are clamped and read as the file has them, new windows join the current workspace, workspace 1
// is not left empty, and an unreadable file is set aside instead of overwritten.
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/windows/DeskPersistence.h"
#include "Vorn/windows/DeskSizes.h"
#include "VornCore/desk/PersistedStateCoding.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "tests/Vorn/desk/DeskStateFixture.h"
#include "Vorn/shell/DeskAssembly.h"

namespace vorn::test {
namespace {

using DeskPersistTest = DeskStateDesk;
using DeskRestoreTest = DeskStateDesk;

TEST_F(DeskPersistTest, ABurstOfLayoutPassesIsOneWriteAfterTheLast) {
    pid_t app = launch("Editor");
    open(app, CGRect(100, 100, 500, 400));
    open(app, CGRect(700, 100, 500, 400));
    startManager();
    advance(*wm, 1);
    // Taken after one second, when the saves caused by the start are done.
    const size_t writes = wm->persistence->stateStore->writes();
    // The passes are 0.05 s apart and take 0.5 s in all, longer than the save delay. A timer that
    // was not restarted by each pass would write in the middle of the loop and fail the check
    // after it.
    for (int i = 0; i < 10; ++i) {
        wm->applyLayout(false);
        advance(*wm, 0.05, 0.01);
    }
    EXPECT_EQ(wm->persistence->stateStore->writes(), writes);
    advance(*wm, 0.2, 0.01);
    EXPECT_EQ(wm->persistence->stateStore->writes(), writes) << "0.25 s after the last pass";
    // The last pass is now 0.05 + 0.2 + 0.1 = 0.35 s old, so the single delayed write must have
    // happened.
    advance(*wm, 0.1, 0.01);
    EXPECT_EQ(wm->persistence->stateStore->writes(), writes + 1);
    ASSERT_TRUE(onDisk());
    EXPECT_TRUE(onDisk()->desk);
}

TEST_F(DeskPersistTest, QuitWritesAtOnceAndNothingIsSavedWhileRestoringOrDormant) {
    pid_t app = launch("Editor");
    open(app, CGRect(100, 100, 500, 400));
    startManager();
    const std::string key = main().key;
    // Index 3 is the value the rest of the test looks for in the file.
    wm->workspaces->switchWorkspace(3);
    wm->persistence->writeStateNow();  // within 0.3 s of the switch
    ASSERT_TRUE(onDisk());
    EXPECT_EQ(onDisk()->displays.at(key).current, std::optional<int64_t>(3));

    // Each flag is tried alone. The switch changes the desk in memory, then the delayed save and
    // the immediate one are both given the chance to write, and the file must still say 3.
    for (bool* flag : {&wm->dormant, &wm->restoring}) {
        *flag = true;
        wm->workspaces->switchWorkspace(5);
        advance(*wm, 1);
        wm->persist();
        wm->persistence->writeStateNow();
        EXPECT_EQ(onDisk()->displays.at(key).current, std::optional<int64_t>(3));
        *flag = false;
        // Puts the index back directly, not by a switch, so no save is started. Without this the
        // second round would already be on workspace 5 and its switch would change nothing.
        main().current = 3;
    }
}

TEST_F(DeskPersistTest, NumbersThatAreNotFiniteAreLeftOutAndTheSaveGoesThrough) {
    pid_t app = launch("Editor");
    open(app, CGRect(100, 100, 500, 400));
    startManager();
    // One bad number in either position drops the whole entry, since JSON has no form for NaN or
    // infinity. The entry with two finite numbers must survive beside them.
    wm->sizes->learnedMin["com.bad"] = CGSize{std::nan(""), 100};
    wm->sizes->learnedMin["com.worse"] = CGSize{300, INFINITY};
    wm->sizes->learnedMin["com.good"] = CGSize{300, 200};
    wm->persist();
    wm->persistence->writeStateNow();
    auto saved = onDisk();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->minSizes, (std::map<std::string, std::vector<double>>{{"com.good", {300, 200}}}));
}

TEST_F(DeskRestoreTest, ARestartPutsEveryWindowBackByNumber) {
    pid_t editor = launch("Editor");
    pid_t term = launch("Term");
    uint32_t a = open(editor, CGRect(100, 100, 500, 400));
    uint32_t b = open(editor, CGRect(700, 100, 500, 400));
    uint32_t c = open(term, CGRect(300, 300, 300, 200));
    uint32_t f = open(term, CGRect(400, 400, 300, 200));
    startManager();
    DisplayState* d = &main();
    // A floating window must not stay in the tree, so it is removed there before its flag is set.
    d->currentSpace().tree.remove(f);
    wm->windows.at(f).floating = true;
    // The swap and the changed ratio give the tree a shape that simply finding the windows again
    // would not be expected to produce, so a match after the restart points to the saved file.
    ASSERT_TRUE(wm->swapWindows(a, b));
    d->currentSpace().tree.adjustRatio(a, 0.3);
    wm->workspaces->moveWindow(c, 2);
    advance(*wm, 1);
    // Snapshots are copies taken once the desk has settled; they outlive the manager that the
    // restart replaces.
    const auto tree0 = d->spaces[0]->tree.snapshot();
    const auto tree2 = d->spaces[2]->tree.snapshot();
    // Empties the log so that the messages checked below can come only from the restart.
    log.take();

    restart();
    // The display must be looked up again: the old pointer belonged to the manager that is gone.
    d = &main();
    EXPECT_EQ(d->spaces[0]->tree.snapshot(), tree0);
    EXPECT_EQ(d->spaces[2]->tree.snapshot(), tree2);
    EXPECT_EQ(d->current, 0);
    EXPECT_TRUE(wm->windows.at(f).floating);
    EXPECT_EQ(wm->windows.at(c).workspace, 2);
    // Workspace index 2 is hidden after the restart, so its window must be back in the tree and
    // parked on the screen.
    EXPECT_EQ(frameOf(c).origin, parkedAt(*d, c));
    EXPECT_TRUE(log.has("parked 1 window(s) on hidden workspaces"));
    // Three are tiled, a and b on the first workspace and c on the third. The floating f is not
    // counted here, but it is among the 4 managed windows of the next message.
    EXPECT_TRUE(log.has("restored layout: 3 tiled across 1 display(s)"));
    EXPECT_TRUE(log.has("managing 4 windows on 1 display(s) (restored)"));
    advance(*wm, 4.5, 0.25);
    EXPECT_TRUE(log.has("restart recovery: desk intact"));
}

// Floats of workspaces 1 and 3 saved while workspace 3 is shown, read back from a file that keeps
// their places and from an older file without them.
class DeskRestoreFloats : public DeskStateDesk, public ::testing::WithParamInterface<bool> {};

TEST_P(DeskRestoreFloats, FloatsComeBackOnTheirOwnWorkspacesAndThoseOfHiddenOnesWaitParked) {
    const bool olderFile = GetParam();
    {
        // Inner scope for the first run and the one after it; the window ids stay valid across
        // both because the applications are not closed.
        pid_t editor = launch("Editor");
        pid_t notes = launch("Notes");
        open(editor, CGRect(100, 100, 500, 400));
        uint32_t f = open(notes, CGRect(200, 150, 400, 300));
        uint32_t g = open(notes, CGRect(300, 250, 400, 300));
        startManager();
        for (uint32_t id : {f, g}) {
            main().currentSpace().tree.remove(id);
            wm->windows.at(id).floating = true;
        }
        // Assigned while workspace index 0 is shown; the switch below then brings g up and parks
        // f.
        wm->windows.at(g).workspace = 2;
        advance(*wm, 1);
        // Read while f is still visible. Once f is parked, its frame on the screen no longer tells
        // where it belongs.
        const CGRect fHome = frameOf(f);
        wm->workspaces->switchWorkspace(2);
        advance(*wm, 1);
        const CGRect gShown = frameOf(g);
        ASSERT_EQ(frameOf(f).origin, parkedAt(main(), f));

        // Killed hard: the last save is what the next run reads; the applications keep running.
        wm->persist();
        wm->persistence->writeStateNow();
        // Destroys the manager without the usual restart helper, then drains the loop so nothing
        // it left there runs into the next start.
        wm.reset();
        loop.drain();
        if (olderFile) {
            nlohmann::json file = nlohmann::json::parse(readWholeFile(statePath).value_or(""));
            // Guards the erase: if the key had another name, erasing it would do nothing and the
            // older-file case would test the current format.
            ASSERT_TRUE(file.contains("floatPlaces"));
            file.erase("floatPlaces");
            ASSERT_TRUE(writeFileAtomically(statePath, file.dump()));
        }
        log.take();
        startManager();
        DisplayState& d = main();
        EXPECT_EQ(d.current, 2);
        for (uint32_t id : {f, g}) EXPECT_TRUE(wm->windows.at(id).floating) << id;
        if (olderFile) {
            // Without places the floats stay on the workspace discovery gave them: the shown one.
            EXPECT_EQ(wm->windows.at(f).workspace, 2);
            EXPECT_EQ(wm->windows.at(g).workspace, 2);
            EXPECT_FALSE(log.has("floating window(s) of hidden workspaces"));
            // The rest depends on saved places, which this file does not have.
            return;
        }
        EXPECT_EQ(wm->windows.at(f).workspace, 0);
        EXPECT_EQ(wm->windows.at(g).workspace, 2);
        EXPECT_EQ(frameOf(f).origin, parkedAt(d, f));
        // g belongs to the shown workspace, so it stays where it was and only f counts as parked
        // in the log.
        EXPECT_EQ(frameOf(g).origin, gShown.origin);
        EXPECT_TRUE(log.has("parked 1 floating window(s) of hidden workspaces"));
        // The next save keeps them where they are.
        wm->persist();
        wm->persistence->writeStateNow();
        // Checks a second generation: f is parked at this moment, and the save must still record
        // its workspace as 0, not the shown one.
        ASSERT_TRUE(onDisk());
        EXPECT_EQ(onDisk()->floatPlaces.at(f).workspace, 0);
        EXPECT_EQ(onDisk()->floatPlaces.at(g).workspace, 2);
        // Workspace 1 shown again: its float returns to where it was, workspace 3's goes away.
        wm->workspaces->switchWorkspace(0);
        advance(*wm, 1);
        // At the time of the kill f stood at the parking corner, so its old position can only come
        // from the saved place.
        EXPECT_EQ(frameOf(f).origin, fHome.origin);
        EXPECT_EQ(frameOf(g).origin, parkedAt(d, g));
    }
}

// The parameter says whether the saved places are removed from the file; the lambda turns it into
// a readable test name.
INSTANTIATE_TEST_SUITE_P(DeskRestore, DeskRestoreFloats, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OlderFileWithoutPlaces" : "FileWithPlaces"; });

TEST_F(DeskRestoreTest, SavedValuesAreClampedAndReadAsTheFileHasThem) {
    startManager();
    DisplayState& d = main();
    struct Case {
        const char* name;
        std::optional<int64_t> current;
        int want;
    };
    // There are nine workspaces, so indexes are held between 0 and 8: 12 becomes 8 and -3 becomes
    // 0. A missing index means 0.
    const Case cases[] = {{"beyond the last", 12, 8}, {"negative", -3, 0}, {"missing", std::nullopt, 0}, {"in range", 4, 4}};
    for (const auto& c : cases) {
        PersistedState::DisplayLayout layout;
        layout.spaces = std::vector<PersistedState::SpaceLayout>(2);
        layout.current = c.current;
        wm->persistence->restoreLayout(layout, d);
        EXPECT_EQ(d.current, c.want) << c.name;
    }
    PersistedState::DisplayLayout layout;
    // Two entries for nine workspaces: the ones from index 2 on have nothing saved.
    layout.spaces = std::vector<PersistedState::SpaceLayout>(2);
    auto& first = (*layout.spaces)[0];
    first.layout = "cascade";  // unknown: the kind stays
    // Out-of-range fractions are pulled to the nearest limit, 0.9 to 0.65 on the left and 0.01 to
    // 0.08 on the right, not replaced by defaults.
    first.master.leftFrac = 0.9;
    first.master.rightFrac = 0.01;
    // The keys are window ids as text. "007" reads as 7 and "+8" as 8, while "w7" is not a number
    // and "-9" cannot be an id, so both are dropped.
    first.master.weights = {{"007", 2.0}, {"w7", 1.5}, {"+8", 0.5}, {"-9", 1.0}};
    first.master.shape = "not a shape";
    (*layout.spaces)[1].layout = "masterCenter";
    // Values set beforehand, so that the checks can tell what the restore leaves alone from what
    // it writes.
    d.spaces[0]->layoutKind = LayoutKind::dwindle;
    d.spaces[0]->master.leftCount = 2;
    d.spaces[3]->layoutKind = LayoutKind::masterCenter;
    wm->persistence->restoreLayout(layout, d);
    EXPECT_EQ(d.spaces[0]->layoutKind, LayoutKind::dwindle);
    EXPECT_EQ(d.spaces[0]->master.leftFrac(), 0.65);
    EXPECT_EQ(d.spaces[0]->master.rightFrac(), 0.08);
    EXPECT_EQ(d.spaces[0]->master.weights(), (std::map<WindowID, double>{{7, 2.0}, {8, 0.5}}));
    // The text is kept as it was read even though no counts can be taken from it.
    EXPECT_EQ(d.spaces[0]->master.shape, std::optional<std::string>("not a shape"));
    EXPECT_EQ(d.spaces[0]->master.leftCount, std::optional<int>(2)) << "an unparsable shape keeps the counts";
    EXPECT_EQ(d.spaces[1]->layoutKind, LayoutKind::masterCenter);
    EXPECT_EQ(d.spaces[3]->layoutKind, LayoutKind::masterCenter) << "workspaces without an entry keep theirs";

    // The older form: one root tree for workspace 1.
    PersistedState::DisplayLayout older;
    // A root without a window of its own and two leaves, 41 and 42. No such windows are open, and
    // restoreLayout still keeps them: it does not check ids against the window table.
    older.tree = DwindleTree::Snapshot(std::nullopt, 1.0, std::nullopt, std::make_shared<const DwindleTree::Snapshot>(41, 1.0, std::nullopt, nullptr, nullptr),
                                       std::make_shared<const DwindleTree::Snapshot>(42, 1.0, std::nullopt, nullptr, nullptr));
    // Starts from 5 so that the 0 expected below shows a reset, not a leftover.
    d.current = 5;
    wm->persistence->restoreLayout(older, d);
    EXPECT_EQ(d.spaces[0]->tree.ids(), (std::vector<WindowID>{41, 42}));
    EXPECT_EQ(d.current, 0);
}

// A saved state whose workspace 1 held only a window that is gone and whose workspace 2 holds `a`.
struct HomeCase {
    const char* name;
    bool newWindow;
    bool bridgeOnHome;
    // The index of the workspace where `a` must end up: 1 if it stays, 0 if its workspace moves
    // home.
    int aWorkspace;
};

class DeskRestoreHome : public DeskStateDesk, public ::testing::WithParamInterface<HomeCase> {};

TEST_P(DeskRestoreHome, NewWindowsJoinTheCurrentWorkspaceAndHomeIsNotLeftEmpty) {
    const HomeCase& c = GetParam();
    pid_t editor = launch("Editor");
    uint32_t a = open(editor, CGRect(100, 100, 500, 400));
    // Builds a desk for a moment only to learn the key under which the display's state is saved.
    std::string key = DeskAssembly::make(loop)->displayOrder.front();
    PersistedState state;
    PersistedState::DisplayLayout layout;
    layout.spaces = std::vector<PersistedState::SpaceLayout>(9);
    (*layout.spaces)[0].tree = DwindleTree::Snapshot(99999, 1.0, std::nullopt, nullptr, nullptr);
    (*layout.spaces)[1].tree = DwindleTree::Snapshot(a, 1.0, std::nullopt, nullptr, nullptr);
    layout.current = 0;
    state.displays[key] = layout;
    // The file has to be in place before the manager starts, because that is when it is read.
    ASSERT_TRUE(writeFileAtomically(statePath, *encodePersistedState(state)));
    // 0 stands for no new window and skips the tree check below.
    uint32_t n = c.newWindow ? open(editor, CGRect(600, 100, 500, 400)) : 0;
    if (c.bridgeOnHome) UserDefaults::standard().setBool("bridge.open", true);

    startManager();
    EXPECT_EQ(wm->windows.at(a).workspace, c.aWorkspace) << c.name;
    // The start drops the saved id whose window is gone, and this is what leaves workspace 1
    // empty.
    EXPECT_FALSE(main().spaces[0]->tree.contains(99999)) << c.name;
    if (n) {
        EXPECT_EQ(main().spaces[0]->tree.ids(), (std::vector<WindowID>{n})) << c.name;
    }
    // The message must appear exactly when `a` moved. It counts workspaces from 1, so index 1 to
    // index 0 reads as 2 to 1.
    EXPECT_EQ(log.has("home: workspace 2 \u2192 1 (1 window(s); restored with workspace 1 empty)"), c.aWorkspace == 0) << c.name;
}

// In the first and third case something else, a new window or the bridge, is on workspace 1, so
// `a` stays at index 1. Only the middle case has nothing for it, and there workspace 2 moves.
INSTANTIATE_TEST_SUITE_P(DeskRestore, DeskRestoreHome,
                         ::testing::Values(HomeCase{"a new window fills workspace 1", true, false, 1},
                                           HomeCase{"workspace 2 moves home", false, false, 0},
                                           HomeCase{"the bridge comes back home", false, true, 1}));

TEST_F(DeskRestoreTest, AnUnreadableFileIsSetAsideAndTheDeskStartsFresh) {
    pid_t editor = launch("Editor");
    open(editor, CGRect(100, 100, 500, 400));
    // Breaks off inside the array and holds a bare word, so it cannot be parsed as JSON.
    const std::string garbage = "{\"version\": 2, \"displays\": [oops";
    ASSERT_TRUE(writeFileAtomically(statePath, garbage));
    // The first name for a set-aside file is already taken, so the new one must get the suffix
    // ".1" and leave the older file as it was.
    ASSERT_TRUE(writeFileAtomically(statePath + ".bad", "an older bad file"));
    startManager();
    EXPECT_TRUE(log.has("desk state unreadable: "));
    EXPECT_TRUE(log.has("kept as state.json.bad.1"));
    EXPECT_EQ(readWholeFile(statePath + ".bad.1").value_or(""), garbage);
    EXPECT_EQ(readWholeFile(statePath + ".bad").value_or(""), "an older bad file");
    EXPECT_FALSE(log.has("(restored)"));
    // A layout pass starts the delayed save, and half a second is longer than its delay.
    wm->applyLayout(false);
    advance(*wm, 0.5);
    EXPECT_TRUE(onDisk()) << "a new state file is written";
}

TEST_F(DeskRestoreTest, ADisplayConnectedLaterKeepsOnlyItsOwnTiles) {
    pid_t editor = launch("Editor");
    uint32_t a = open(editor, CGRect(100, 100, 500, 400));
    // Display 2's saved workspace 1 names `a` (now a tile of display 1) and a window that is gone.
    const std::string secondKey = [&] {
        // Connects the second display just long enough to read its key, then goes back to one
        // display so that the manager starts without it.
        twoDisplays();
        auto probe = DeskAssembly::make(loop);
        std::string key = probe->displayOrder.back();
        desk->setDisplays({display(1, CGRect(0, 0, 1440, 900))});
        loop.drain();
        return key;
    }();
    PersistedState state;
    PersistedState::DisplayLayout layout;
    layout.spaces = std::vector<PersistedState::SpaceLayout>(9);
    (*layout.spaces)[0].tree = DwindleTree::Snapshot(std::nullopt, 1.0, std::nullopt,
                                                     std::make_shared<const DwindleTree::Snapshot>(a, 1.0, std::nullopt, nullptr, nullptr),
                                                     std::make_shared<const DwindleTree::Snapshot>(77777, 1.0, std::nullopt, nullptr, nullptr));
    (*layout.spaces)[0].layout = "masterCenter";
    // Only the second display has a saved state, so the first one finds `a` by itself at the start
    // and tiles it.
    state.displays[secondKey] = layout;
    ASSERT_TRUE(writeFileAtomically(statePath, *encodePersistedState(state)));
    startManager();
    twoDisplays();
    // The saved layout of the second display is applied now that it is connected, after `a`
    // already has a place on the first.
    wm->syncDisplays();
    advance(*wm, 1);
    DisplayState& second = *wm->displays.at(secondKey);
    EXPECT_EQ(second.spaces[0]->layoutKind, LayoutKind::masterCenter);
    // Both saved tiles fall away, `a` because display 1 holds it and 77777 because it does not
    // exist, and no empty split remains. The layout kind is still taken from the file.
    EXPECT_TRUE(second.spaces[0]->tree.isEmpty());
    EXPECT_TRUE(main().currentSpace().tree.contains(a));
}

}  // namespace
}  // namespace vorn::test
