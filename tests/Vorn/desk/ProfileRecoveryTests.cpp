// Tile profiles on a simulated desk: a capture recalled after every window was renumbered gives the
// same structure, centre set and weights; a recall binds by application, puts back what lost its
// place, parks hidden workspaces and never binds an exempt window that was not tiled; names are
// trimmed everywhere; a recall or recovery that matched nothing says so instead of claiming success.
#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/desk/TileProfileStore.h"
#include "Vorn/desk/TileProfiles.h"
#include "Vorn/windows/DeskWorkspaces.h"
#include "tests/Vorn/desk/DeskStateFixture.h"

namespace vorn::test {
namespace {

struct ProfileDesk : DeskStateDesk {
    pid_t editor = 0, term = 0, mail = 0;
    uint32_t a = 0, b = 0, t = 0, m = 0;

    // Two displays: Editor ×2 and Term on the first, Mail on the second; the first in master-centre
    // with the second Editor window pinned and the first weighted.
    void startDesk() {
        twoDisplays();
        editor = launch("Editor");
        term = launch("Term");
        mail = launch("Mail");
        a = open(editor, CGRect(100, 100, 500, 400));
        b = open(editor, CGRect(700, 100, 500, 400));
        t = open(term, CGRect(300, 300, 300, 200));
        m = open(mail, CGRect(1600, 100, 500, 400));
        startManager();
        WorkspaceState& space = main().currentSpace();
        space.layoutKind = LayoutKind::masterCenter;
        space.master.centre = {b};
        space.master.setWeights({{a, 1.7}});
        wm->applyLayout(false);
        advance(*wm, 0.5);
    }
    // Every window closed and opened again by the same applications in another order: new numbers.
    void renumber() {
        for (uint32_t id : {a, b, t, m}) desk->closeWindow(id);
        advance(*wm, 0.5);
        t = open(term, CGRect(300, 300, 300, 200));
        m = open(mail, CGRect(1600, 100, 500, 400));
        a = open(editor, CGRect(100, 100, 500, 400));
        b = open(editor, CGRect(700, 100, 500, 400));
        advance(*wm, 1);
    }
    DisplayState& second() { return *wm->displays.at(wm->displayOrder.at(1)); }
};

using ProfileCaptureTest = ProfileDesk;
using ProfileRecallTest = ProfileDesk;
using DeskRecoveryTest = ProfileDesk;

TEST_F(ProfileCaptureTest, CaptureNamesTilesByApplicationAndPositions) {
    startDesk();
    TileProfile p = wm->tileProfiles->captureProfile("work");
    ASSERT_EQ(p.displays.size(), 2u);
    const auto& first = p.displays.at(main().key);
    ASSERT_EQ(first.spaces.size(), 9u);
    EXPECT_EQ(first.spaces[0].layout, "masterCenter");
    const auto ids = main().currentSpace().tree.ids();
    auto position = [&](WindowID id) { return int64_t(std::find(ids.begin(), ids.end(), id) - ids.begin()); };
    EXPECT_EQ(first.spaces[0].master.centre, (std::vector<int64_t>{position(b)}));
    EXPECT_EQ(first.spaces[0].master.weights, (std::map<std::string, double>{{std::to_string(position(a)), 1.7}}));
    const auto sig = TileProfiles::structureSignature(p);
    ASSERT_EQ(sig.size(), 2u);
    EXPECT_EQ(sig[0].rfind(main().key + "/0/masterCenter:", 0), 0u) << sig[0];
    EXPECT_NE(sig[0].find("com.example.Term|Term"), std::string::npos) << sig[0];
    EXPECT_EQ(sig[1], second().key + "/0/dwindle:com.example.Mail|Mail");
}

TEST_F(DeskRecoveryTest, RenumberedWindowsDivergeAndTheRecoveryPutsTheDeskBack) {
    startDesk();
    const TileProfile saved = wm->tileProfiles->captureProfile("DESK");
    wm->tileProfiles->recoverDesk(saved, "restart");
    EXPECT_TRUE(log.has("restart recovery: desk intact"));
    // Centre and weights go by tree position: the windows at those positions get them back.
    const auto order = main().currentSpace().tree.ids();
    const size_t pinnedAt = size_t(std::find(order.begin(), order.end(), b) - order.begin());
    const size_t weightedAt = size_t(std::find(order.begin(), order.end(), a) - order.begin());

    renumber();
    // The Term window also sits elsewhere now, so the two structures surely differ.
    wm->workspaces->moveWindow(t, 1);
    log.take();
    EXPECT_NE(TileProfiles::structureSignature(wm->tileProfiles->captureProfile("NOW")), TileProfiles::structureSignature(saved));
    wm->tileProfiles->recoverDesk(saved, "restart");
    EXPECT_EQ(flashed(main()), "DESK RESTORED");
    EXPECT_EQ(flashed(second()), "DESK RESTORED");
    advance(*wm, 1);
    EXPECT_TRUE(log.has("restart recovery: desk diverged from the saved snapshot \u2014 restoring"));
    EXPECT_TRUE(log.has("tile profile SAVED-DESK recalled on " + main().key + ": 3 window(s) bound"));
    EXPECT_EQ(TileProfiles::structureSignature(wm->tileProfiles->captureProfile("NOW")), TileProfiles::structureSignature(saved));
    WorkspaceState& space = main().currentSpace();
    EXPECT_EQ(space.layoutKind, LayoutKind::masterCenter);
    const auto now = space.tree.ids();
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(space.master.centre, (std::set<WindowID>{now[pinnedAt]}));
    EXPECT_EQ(space.master.weights(), (std::map<WindowID, double>{{now[weightedAt], 1.7}}));
    advance(*wm, 0.5);
    EXPECT_TRUE(onDisk()) << "the recovery saves the desk";

    wm->dormant = true;
    log.take();
    wm->tileProfiles->recoverDesk(saved, "wake");
    EXPECT_TRUE(log.take().empty()) << "nothing while dormant";
}

TEST_F(DeskRecoveryTest, OneUnknownDisplayFallsBackToTheMainAndTwoRecallNothing) {
    startDesk();
    TileProfile saved = wm->tileProfiles->captureProfile("DESK");
    TileProfile one;
    one.displays["GONE"] = saved.displays.at(main().key);
    renumber();
    wm->tileProfiles->recoverDesk(one, "wake");
    EXPECT_TRUE(log.has("tile profile SAVED-DESK recalled on " + main().key));

    TileProfile two;
    two.displays["GONE-1"] = saved.displays.at(main().key);
    two.displays["GONE-2"] = saved.displays.at(main().key);
    renumber();
    main().console().flash("", 0.1);
    advance(*wm, 0.5);
    log.take();
    wm->tileProfiles->recoverDesk(two, "wake");
    const auto lines = log.take();
    auto said = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(said("wake recovery: no display of the snapshot is here"));
    EXPECT_FALSE(said("recalled on"));
    EXPECT_NE(flashed(main()), "DESK RESTORED");
}

TEST_F(ProfileRecallTest, NamesAreTrimmedAndFailuresAreReportedAsSuch) {
    startDesk();
    EXPECT_TRUE(wm->tileProfiles->saveTileProfile(" work \n"));
    EXPECT_TRUE(Paths::exists(profilesDir + "/work.json"));
    EXPECT_EQ(flashed(main()), "PROFILE SAVED \u00B7 WORK");
    EXPECT_TRUE(log.has("tile profile saved: work"));
    EXPECT_TRUE(wm->tileProfiles->recallTileProfile(" work "));
    EXPECT_EQ(flashed(main()), "PROFILE \u00B7 WORK");
    wm->tileProfiles->deleteTileProfile(" work ");
    EXPECT_FALSE(Paths::exists(profilesDir + "/work.json"));
    EXPECT_FALSE(wm->tileProfiles->recallTileProfile("work"));
    EXPECT_TRUE(log.has("tile profile work not found"));
    EXPECT_TRUE(wm->tileProfiles->saveTileProfile("   ")) << "a blank name is ignored";
    EXPECT_TRUE(TileProfileStore::list(profilesDir).empty());

    // A profile of displays that are all gone: false, no flash.
    TileProfile elsewhere = wm->tileProfiles->captureProfile("elsewhere");
    auto entry = elsewhere.displays.begin()->second;
    elsewhere.displays = {{"GONE-1", entry}, {"GONE-2", entry}};
    ASSERT_TRUE(TileProfileStore::save(elsewhere, profilesDir));
    main().console().flash("", 0.1);
    advance(*wm, 0.5);
    EXPECT_FALSE(wm->tileProfiles->recallTileProfile("elsewhere"));
    EXPECT_NE(flashed(main()), "PROFILE \u00B7 ELSEWHERE");

    // A store that cannot write: the reason comes back, nothing is flashed or logged as saved.
    ASSERT_TRUE(writeFileAtomically(home.path() + "/not-a-folder", "x"));
    wm->tileProfiles->profilesDir = home.path() + "/not-a-folder";
    auto refused = wm->tileProfiles->saveTileProfile("blocked");
    EXPECT_FALSE(refused);
    EXPECT_FALSE(log.has("tile profile saved: blocked"));
    EXPECT_TRUE(log.has("tile profile blocked not saved: "));
}

TEST_F(ProfileRecallTest, RecallPutsBackParksAndLeavesExemptWindowsAlone) {
    startDesk();
    DisplayState& d = main();
    // An exempt application's floating window: never bound, although a leaf names its application.
    pid_t keys = launch("Keys");
    uint32_t k = open(keys, CGRect(200, 200, 300, 200));
    advance(*wm, 1);
    d.currentSpace().tree.remove(k);
    wm->windows.at(k).floating = true;
    wm->exemptApps.insert("com.example.Keys");

    auto leafNode = [](std::string app) {
        auto n = std::make_shared<TileProfile::Node>();
        n->leaf = TileProfile::Leaf{"com.example." + app, app, std::nullopt};
        return n;
    };
    auto splitNode = [](std::shared_ptr<TileProfile::Node> x, std::shared_ptr<TileProfile::Node> y) {
        auto n = std::make_shared<TileProfile::Node>();
        n->first = std::move(x);
        n->second = std::move(y);
        return n;
    };
    TileProfile::Display profile;
    profile.current = 12;  // beyond the last workspace: the ninth
    profile.spaces.resize(3);
    profile.spaces[0].tree = splitNode(leafNode("Editor"), leafNode("Keys"));
    profile.spaces[2].tree = leafNode("Term");
    // A bound window that also sits in a workspace the profile does not cover loses that leaf.
    d.spaces[5]->tree.insert(t);
    // The Editor leaf binds the Editor window that comes first in tree order; the other is put back.
    WindowID firstEditor = 0;
    for (WindowID id : d.spaces[0]->tree.ids())
        if (!firstEditor && (id == a || id == b)) firstEditor = id;
    const WindowID otherEditor = firstEditor == a ? b : a;
    wm->tileProfiles->recall(profile, d, "TEST");
    advance(*wm, 1);
    EXPECT_EQ(d.current, 8);
    EXPECT_TRUE(wm->windows.at(k).floating) << "exempt and floating: not a candidate, left as it was";
    EXPECT_FALSE(d.spaces[0]->tree.contains(k));
    EXPECT_EQ(d.spaces[0]->tree.ids(), (std::vector<WindowID>{firstEditor}));
    EXPECT_EQ(d.spaces[2]->tree.ids(), (std::vector<WindowID>{t}));
    EXPECT_FALSE(d.spaces[5]->tree.contains(t));
    // The other Editor window was tiled and no leaf bound it: back into the current workspace.
    EXPECT_EQ(d.spaces[8]->tree.ids(), (std::vector<WindowID>{otherEditor}));
    EXPECT_EQ(frameOf(firstEditor).origin, parkedAt(d, firstEditor));
    EXPECT_EQ(frameOf(t).origin, parkedAt(d, t));
    EXPECT_TRUE(log.has("tile profile TEST recalled on " + d.key + ": 2 window(s) bound"));

    // Current −3 selects workspace 1; the second display is untouched by a recall of the first.
    profile.current = -3;
    wm->tileProfiles->recall(profile, d, "TEST");
    EXPECT_EQ(d.current, 0);
    EXPECT_EQ(second().currentSpace().tree.ids(), (std::vector<WindowID>{m}));
}

}  // namespace
}  // namespace vorn::test
