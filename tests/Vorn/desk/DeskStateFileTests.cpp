/*
 * Checks how the saved desk state turns into JSON and back, and when it reaches the disk. One
 * sample state feeds the cases: it is encoded, compared with a fixture, decoded again, or damaged
 * member by member to see what decoding refuses. The store cases run on a manual clock, so a
 * debounce passes only when the test advances the loop. Their stores write below temporary
 * folders, and the results are read back from the file, not from the store.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Platform/core/RunLoop.h"
#include "Vorn/control/SocketServer.h"
#include "Vorn/desk/LayoutExporter.h"
#include "Vorn/desk/StateStore.h"
#include "Vorn/desk/TileProfileStore.h"
#include "VornCore/desk/PersistedStateCoding.h"
#include "Platform/files/AtomicFile.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using json = nlohmann::json;

// Two displays, one with a tiled workspace and a master-centre one, and a desk profile.
PersistedState sampleState() {
    PersistedState s;
    PersistedState::DisplayLayout left;
    std::vector<PersistedState::SpaceLayout> spaces(9);
    // A leaf has an id and no children; the node that joins the two leaves has children and no id.
    auto a = std::make_shared<DwindleTree::Snapshot>(uint32_t(11), 0.5, std::nullopt, nullptr, nullptr);
    auto b = std::make_shared<DwindleTree::Snapshot>(uint32_t(12), 0.5, std::nullopt, nullptr, nullptr);
    spaces[0].tree = DwindleTree::Snapshot(std::nullopt, 0.6, true, a, b);
    spaces[1].layout = "masterCenter";
    spaces[1].master.centre = {12};
    // The centre list holds 12 as a number, while the weight is filed under the text "12", since
    // JSON member names are strings.
    spaces[1].master.weights = {{"12", 1.5}};
    spaces[1].master.shape = "1/1/1";
    left.spaces = spaces;
    left.current = 0;
    PersistedState::DisplayLayout right;
    right.spaces = std::vector<PersistedState::SpaceLayout>(9);
    right.current = 3;
    s.displays = {{"A-1", left}, {"B-2", right}};
    s.floating = {40};
    s.gapScale = "full";
    s.panels = {"grafana"};
    s.minSizes = {{"com.apple.Terminal", {480, 300}}};
    TileProfile desk;
    desk.name = "DESK";
    desk.savedAt = 790000000.5;
    s.desk = desk;
    return s;
}

TEST(DeskStateFile, GoldenCompactFileRoundTrips) {
    auto text = encodePersistedState(sampleState());
    ASSERT_TRUE(text) << text.error();
    std::string golden = readWholeFile(std::string(VORN_FIXTURES_DIR) + "/desk-state/state.json").value_or("");
    // Compared byte for byte, so member order and number spelling count; a change to sampleState
    // needs the same change in the fixture. A fixture that cannot be read becomes an empty string
    // and fails here.
    EXPECT_EQ(*text, golden);
    EXPECT_EQ(text->find('\n'), std::string::npos);
    auto back = decodePersistedState(*text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, sampleState());
    // The empty workspace has no tree member and reads back without one.
    EXPECT_FALSE(back->displays.at("B-2").spaces->at(0).tree);
    // Looked up in the raw JSON, because a member written as null could decode just like a missing
    // one.
    EXPECT_FALSE(json::parse(*text)["displays"]["B-2"]["spaces"][0].contains("tree"));
    EXPECT_FALSE(json::parse(*text).contains("videoNeighbour"));
}

// Where each float lives is kept only when there are floats; a file without it reads as one with none.
TEST(DeskStateFile, FloatPlacesRoundTripAndOlderFilesReadWithoutThem) {
    PersistedState s = sampleState();
    s.floatPlaces[40] = {0, std::vector<double>{120, 80.5, 400, 300}};
    // A place without a home must be written without that member, as the expected entry for 41
    // shows.
    s.floatPlaces[41] = {2, std::nullopt};
    auto text = encodePersistedState(s);
    ASSERT_TRUE(text) << text.error();
    // Both sides are parsed, so member order and the spelling of a number (120 or 120.0) do not
    // matter here, unlike in the golden comparison.
    EXPECT_EQ(json::parse(*text)["floatPlaces"],
              json::parse(R"({"40": {"workspace": 0, "home": [120, 80.5, 400, 300]}, "41": {"workspace": 2}})"));
    auto back = decodePersistedState(*text);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, s);

    // The sample has a floating window but no places, so its encoding stands in for an older file:
    // 40 must stay floating while floatPlaces reads as empty.
    auto older = decodePersistedState(*encodePersistedState(sampleState()));
    ASSERT_TRUE(older);
    EXPECT_TRUE(older->floatPlaces.empty());
    EXPECT_EQ(older->floating, std::vector<uint32_t>{40});

    // JSON has no spelling for NaN, so encoding has to refuse the whole state instead of writing a
    // file that decoding rejects.
    s.floatPlaces[40].home = std::vector<double>{std::nan(""), 0, 400, 300};
    EXPECT_FALSE(encodePersistedState(s)) << "a home that is not finite would never read back";
}

TEST(DeskStateFile, MalformedFilesTable) {
    json good = json::parse(*encodePersistedState(sampleState()));
    // Each case edits its own copy of a good file; reads tells whether decoding must still accept
    // the result.
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        bool reads;
    };
    // Unknown members and other version numbers are accepted, while a required member that is
    // missing or of the wrong type fails the whole file. floatPlaces is optional, so null counts
    // as absent there but not for minSizes. Ids must fit 32 unsigned bits: 4294967296 is one past
    // the largest. Decoding checks that a float's workspace is an integer, not its range, so 99
    // reads.
    const std::vector<Case> cases = {
        {"as written", [](json&) {}, true},
        {"version 1", [](json& j) { j["version"] = 1; }, true},
        {"version 3", [](json& j) { j["version"] = 3; }, true},
        {"an extra member", [](json& j) { j["somethingNew"] = {1, 2}; }, true},
        {"weights key 007", [](json& j) { j["displays"]["A-1"]["spaces"][1]["master"]["weights"] = {{"007", 1.0}}; }, true},
        {"no minSizes", [](json& j) { j.erase("minSizes"); }, false},
        {"minSizes null", [](json& j) { j["minSizes"] = nullptr; }, false},
        {"floating -1", [](json& j) { j["floating"] = {-1}; }, false},
        {"floating 1.5", [](json& j) { j["floating"] = {1.5}; }, false},
        {"floating beyond 32 bits", [](json& j) { j["floating"] = {4294967296LL}; }, false},
        {"text savedAt in the desk", [](json& j) { j["desk"]["savedAt"] = "2026-01-31T09:05:00Z"; }, false},
        {"gapsOn as text", [](json& j) { j["gapsOn"] = "yes"; }, false},
        {"current 1.5", [](json& j) { j["displays"]["B-2"]["current"] = 1.5; }, false},
        {"a master without stacked", [](json& j) { j["displays"]["A-1"]["master"].erase("stacked"); }, false},
        {"floatPlaces null", [](json& j) { j["floatPlaces"] = nullptr; }, true},
        {"floatPlaces as a list", [](json& j) { j["floatPlaces"] = {40}; }, false},
        {"floatPlaces key not an id", [](json& j) { j["floatPlaces"] = {{"w40", {{"workspace", 0}}}}; }, false},
        {"floatPlaces key -1", [](json& j) { j["floatPlaces"] = {{"-1", {{"workspace", 0}}}}; }, false},
        {"floatPlaces key beyond 32 bits", [](json& j) { j["floatPlaces"] = {{"4294967296", {{"workspace", 0}}}}; }, false},
        {"a float place as a number", [](json& j) { j["floatPlaces"] = {{"40", 2}}; }, false},
        {"a float place without workspace", [](json& j) { j["floatPlaces"] = {{"40", {{"home", {1, 2, 3, 4}}}}}; }, false},
        {"a float's workspace 1.5", [](json& j) { j["floatPlaces"] = {{"40", {{"workspace", 1.5}}}}; }, false},
        {"a float's home of three numbers", [](json& j) { j["floatPlaces"] = {{"40", {{"workspace", 0}, {"home", {1, 2, 3}}}}}; }, false},
        {"a float's home as text", [](json& j) { j["floatPlaces"] = {{"40", {{"workspace", 0}, {"home", {1, 2, "3", 4}}}}}; }, false},
        {"a float's workspace out of range", [](json& j) { j["floatPlaces"] = {{"40", {{"workspace", 99}}}}; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json edited = good;
        c.edit(edited);
        EXPECT_EQ(bool(decodePersistedState(edited.dump())), c.reads);
    }
    // Text cut short and valid JSON whose root is not an object both fail.
    EXPECT_FALSE(decodePersistedState("{"));
    EXPECT_FALSE(decodePersistedState("[]"));
}

TEST(DeskStateFile, NonFiniteNumberKeepsTheOldFile) {
    test::TempDir dir;
    auto clock = std::make_shared<ManualClock>();
    RunLoop loop(clock);
    StateStore store(loop, dir / "state.json");
    store.save(sampleState(), 0.3);
    // Writes without advancing the clock, which puts a good file on disk for the refused writes
    // below to be compared with.
    ASSERT_TRUE(store.writeNow());
    std::string before = readWholeFile(dir / "state.json").value_or("");

    PersistedState bad = sampleState();
    bad.displays["A-1"].master.leftFrac = std::nan("");
    store.save(bad, 0.3);
    EXPECT_FALSE(store.writeNow());
    EXPECT_EQ(readWholeFile(dir / "state.json").value_or(""), before);
    bad = sampleState();
    // Infinity is tried in another member than the NaN above, so the refusal is seen to cover more
    // than one place.
    bad.minSizes["x"] = {INFINITY, 1};
    store.save(bad, 0.3);
    EXPECT_FALSE(store.writeNow());
    EXPECT_EQ(readWholeFile(dir / "state.json").value_or(""), before);
}

// A test program gives each case a home of its own: the files under the home follow HOME as it is
// at each use, so a later case never writes into an earlier case's home (removed by then, and made
// again by the write, to be left behind).
TEST(DeskStateFile, PathsUnderTheHomeFollowTheHomeOfTheMoment) {
    // Functions rather than strings: each path must be worked out after the round has set HOME.
    const std::vector<std::pair<std::string, std::function<std::string()>>> paths = {
        {"state file", [] { return StateStore::url(); }},
        {"layout export", [] { return LayoutExporter::defaultPath(); }},
        {"control socket", [] { return SocketServer::socketPath(); }},
        {"tile profiles", [] { return TileProfileStore::dir(); }},
    };
    // A path remembered from its first use would pass round 0 and fail round 1, where HOME is
    // another folder.
    for (int round = 0; round < 2; ++round) {
        test::TempDir home;
        test::ScopedEnv env{"HOME", home.path()};
        for (const auto& [what, path] : paths)
            EXPECT_EQ(path().rfind(home.path() + "/", 0), 0u) << what << " in round " << round << ": " << path();
    }
    // A store made with the default path writes into the home it was made in.
    test::TempDir home;
    // HOME must be set before the store is made, because the default path is taken from it.
    test::ScopedEnv env{"HOME", home.path()};
    auto clock = std::make_shared<ManualClock>();
    RunLoop loop(clock);
    StateStore store(loop);
    store.save(sampleState(), 0.3);
    ASSERT_TRUE(store.writeNow());
    EXPECT_TRUE(StateStore::read(home / "Library/Application Support/Vorn/state.json"));
}

TEST(DeskStateFile, DebounceWritesTheLastStateOnce) {
    test::TempDir dir;
    auto clock = std::make_shared<ManualClock>();
    RunLoop loop(clock);
    StateStore store(loop, dir / "state.json");
    PersistedState first = sampleState(), second = sampleState();
    second.video = true;
    store.save(first, 0.3);
    loop.advance(0.1);
    store.save(second, 0.3);
    // The second save at 0.1 s restarts the 0.3 s wait, so the write is due at 0.4 s: none yet at
    // 0.39 s, one at 0.41 s. Had the first save kept its timer, a write would have come at 0.3 s.
    loop.advance(0.29);
    EXPECT_EQ(store.writes(), 0u);
    loop.advance(0.02);
    EXPECT_EQ(store.writes(), 1u);
    EXPECT_TRUE(StateStore::read(dir / "state.json")->video);
    loop.advance(5);
    EXPECT_EQ(store.writes(), 1u);

    // Quitting inside the debounce: the pending write is cancelled and the state written at once.
    PersistedState third = sampleState();
    third.chromeOn = false;
    store.save(third, 0.3);
    loop.advance(0.1);
    store.cancelPending();
    ASSERT_TRUE(store.writeNow());
    EXPECT_FALSE(StateStore::read(dir / "state.json")->chromeOn);
    // Runs past the time the cancelled write was due; the count stays at 2, so the state was not
    // written a second time.
    loop.advance(1);
    EXPECT_EQ(store.writes(), 2u);
    EXPECT_FALSE(StateStore::read(dir / "missing.json"));
}

TEST(DeskStateFile, AStreamOfChangesIsWrittenEveryFewSecondsAndItsEndAfterTheDebounce) {
    test::TempDir dir;
    auto clock = std::make_shared<ManualClock>();
    RunLoop loop(clock);
    StateStore store(loop, dir / "state.json");
    // Gives the mark in the file, or 0 when there is no readable state; the marks start at 1, so 0
    // cannot be mistaken for one.
    auto savedMark = [&] {
        auto state = StateStore::read(dir / "state.json");
        return state && !state->floating.empty() ? state->floating.front() : 0u;
    };
    // A change every 0.1 s for 10 s: a drag, a stream of window events.
    const double start = loop.now();
    double lastWrite = start, longestWait = 0;
    size_t writes = 0;
    // Saves come every 0.1 s, inside the 0.3 s debounce, so a debounce that only restarts would
    // write nothing until the stream ends. The limit on the wait is what forces the writes counted
    // here.
    for (uint32_t mark = 1; mark <= 100; ++mark) {
        PersistedState state = sampleState();
        state.floating = {mark};
        store.save(state, 0.3);
        loop.advance(0.1);
        if (store.writes() == writes) continue;
        writes = store.writes();
        longestWait = std::max(longestWait, loop.now() - lastWrite);
        lastWrite = loop.now();
        // What is written is the latest change.
        EXPECT_GE(savedMark(), mark - 1) << "at " << loop.now() - start << " s";
    }
    EXPECT_GE(writes, 4u);
    // The write count is looked at once per 0.1 s step, so a write can be noticed up to one step
    // late; 1e-9 absorbs the rounding of summed times.
    EXPECT_LE(longestWait, StateStore::kLongestWait + 0.1 + 1e-9);
    // When the stream stops, its last change follows after the debounce.
    loop.advance(0.3);
    // The last save came at 9.9 s and was due by 10.2 s; the loop now stands at 10.3 s.
    EXPECT_EQ(savedMark(), 100u);
}

}  // namespace
}  // namespace vorn
