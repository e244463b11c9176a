// The desk outliving vorn: killed with SIGKILL and started again on a saved copy of its desk (the
// applications kept running, same window numbers) every window comes back to its place; on a
// renumbered copy (a reboot) the recovery puts the same arrangement back by application; a garbage
// state file is set aside and a fresh desk starts; kills in the middle of a burst of changes never
// leave a state file that does not read, and a kill after seconds of changes finds them saved.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "VornCore/desk/PersistedStateCoding.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

// Runs vorn under a temporary HOME and steers it from outside: `control` talks to vorn.sock,
// `vorn->ask` to the desk driver, and `log` and `saved` read files on disk. `start` and `killHard`
// alternate on one home, so a later run finds the state file and log an earlier one left. The
// member order matters: `env` needs the path of `home`, and destruction in reverse order drops the
// program before its variables and its directory.
struct DeskStateRun {
    test::TempDir home{"vorn-e2e-state"};
    test::ScopedEnv env{"HOME", home.path()};
    std::unique_ptr<test::ScopedEnv> deskFile;
    std::unique_ptr<RunningVorn> vorn;

    std::string support() const { return home.path() + "/Library/Application Support/Vorn"; }
    std::string statePath() const { return support() + "/state.json"; }

    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    std::string log() const { return readWholeFile(home.path() + "/Library/Logs/Vorn/vorn.log").value_or(""); }
    // Returns void because the ASSERT macros need it. A failed one leaves only this function, not
    // the test that called it.
    void start(std::optional<std::string> desk = std::nullopt) {
        // A killed run leaves its sockets behind: wait for this run's own.
        ::unlink((support() + "/vorn.sock").c_str());
        ::unlink((support() + "/desk.sock").c_str());
        // Counted before the launch, since the log in this home can hold lines of earlier runs:
        // with one "managing " there already, the wait below needs a second.
        const size_t started = count(log(), "managing ");
        // Without this, make_unique would build the new value first and the assignment would then
        // destroy the old one, whose restore would overwrite VORN_DESK.
        deskFile.reset();  // restores the variable before it is set anew
        deskFile = std::make_unique<test::ScopedEnv>("VORN_DESK", desk);
        vorn = std::make_unique<RunningVorn>(home.path());
        ASSERT_TRUE(vorn->ok());
        ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn->socket()) && Paths::exists(support() + "/vorn.sock"); }))
            << vorn->log();
        ASSERT_TRUE(test::eventually([&] { return count(log(), "managing ") > started; })) << vorn->log();
    }
    // SIGKILL: nothing is written at quit.
    void killHard() {
        // After this `vorn` is null until the next start, so `vorn->ask` and `vorn->log` are out
        // of reach. `saved` and `log` read files and still work.
        vorn->killHard();
        vorn.reset();
    }
    json control(const std::string& cmd, const std::vector<std::string>& args = {}) {
        // Parsing with exceptions off turns a broken reply into a discarded value, returned as an
        // empty object, so a check of "ok" fails instead of throwing.
        json reply = json::parse(test::askUntilRun(support() + "/vorn.sock", json{{"cmd", cmd}, {"args", args}}.dump()), nullptr, false);
        return reply.is_object() ? reply : json::object();
    }
    // Each window as (app, workspace, floating, slot); by id too when asked.
    std::vector<std::string> windows(bool byId) {
        std::vector<std::string> rows;
        const json reply = control("windows");
        for (const auto& w : reply["data"]) {
            // A tile of Notes on workspace 2 reads "Notes ws2 " and then its slot as JSON, or "-"
            // without one. A space follows the workspace number in either case, which `arrange`
            // relies on when it looks for " ws2 ".
            std::string row = w.value("app", "") + " ws" + std::to_string(w.value("workspace", 0)) +
                              (w.value("floating", false) ? " float" : "") + " " + (w.contains("slot") ? w["slot"].dump() : "-");
            // The number goes first so that a test can cut it off at the first space.
            if (byId) row = std::to_string(w.value("id", 0)) + " " + row;
            rows.push_back(row);
        }
        // Sorted, so two lists compare equal whatever order the replies came in.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // Gives nullopt both for a missing file and for one that does not decode. A test that must
    // tell them apart checks that the file exists first.
    std::optional<PersistedState> saved() {
        auto text = readWholeFile(statePath());
        if (!text) return std::nullopt;
        auto state = decodePersistedState(*text);
        if (!state) return std::nullopt;
        return *state;
    }
    bool savedHolds(uint32_t id) {
        auto state = saved();
        if (!state) return false;
        // A lambda cannot name itself, so it is handed in as `self`. A null child ends the descent
        // with false.
        auto holds = [&](auto& self, const DwindleTree::Snapshot* node) -> bool {
            return node && (node->id == id || self(self, node->first.get()) || self(self, node->second.get()));
        };
        for (const auto& [key, display] : state->displays)
            if (display.spaces)
                for (const auto& space : *display.spaces)
                    if (space.tree && holds(holds, &*space.tree)) return true;
        return false;
    }
};

// Two tiles swapped, workspace 2 shown and a window opened there; the desk saved by the driver.
std::vector<std::string> arrange(DeskStateRun& run, std::string& deskPath) {
    std::vector<std::string> ids;
    // EXPECT rather than ASSERT here, because a function that returns a value cannot use the fatal
    // macros.
    EXPECT_TRUE(test::eventually([&] {
        ids.clear();
        const json reply = run.control("windows");
        for (const auto& w : reply["data"])
            if (!w.value("floating", false)) ids.push_back(std::to_string(w.value("id", 0)));
        return ids.size() >= 2;
    }));
    EXPECT_EQ(run.control("swap", {ids[0], ids[1]})["ok"], true);
    EXPECT_EQ(run.control("workspace", {"2"})["ok"], true);
    json opened = run.vorn->ask({{"cmd", "open"}, {"app", "Notes"}, {"frame", {200, 200, 600, 400}}, {"title", "Later"}});
    EXPECT_EQ(opened["ok"], true) << opened.dump();
    const uint32_t added = opened.value("window", 0u);
    // The caller kills vorn right after this function, and a killed vorn saves nothing more, so
    // the new window must already be in a saved tree.
    EXPECT_TRUE(test::eventually([&] { return run.savedHolds(added); }, 10)) << run.vorn->log();
    deskPath = run.home.path() + "/desk.json";
    json savedDesk = run.vorn->ask({{"cmd", "save"}, {"path", deskPath}});
    EXPECT_EQ(savedDesk["ok"], true) << savedDesk.dump();
    std::vector<std::string> before;
    // The outcome is not checked here: on a timeout the last list read is returned as it is.
    test::eventually([&] {
        before = run.windows(true);
        return std::count_if(before.begin(), before.end(), [](const std::string& r) { return r.find(" ws2 ") != std::string::npos; }) > 0;
    });
    return before;
}

TEST(DeskStateEndToEnd, AfterKillNineTheDeskComesBackByNumberAndAfterRenumberingByApplication) {
    DeskStateRun run;
    run.start();
    std::string deskPath;
    const std::vector<std::string> before = arrange(run, deskPath);
    run.killHard();

    run.start(deskPath);
    ASSERT_TRUE(test::eventually([&] { return run.vorn->log().find("windows on 1 display(s) (restored)") != std::string::npos; }))
        << run.vorn->log();
    ASSERT_TRUE(test::eventually([&] { return run.vorn->log().find("restart recovery: desk intact") != std::string::npos; }, 15))
        << run.vorn->log();
    EXPECT_TRUE(test::eventually([&] { return run.windows(true) == before; })) << run.vorn->log();
    // Workspace 1's tiles are parked: none of them lies on the display's visible frame.
    json state = run.vorn->ask({{"cmd", "state"}});
    const auto visible = state["displays"][0]["visible"];
    // The visible frame is x, y, width, height, so this is its right edge: x 0 and width 1440 give
    // 1440.
    const double maxX = visible[0].get<double>() + visible[2].get<double>();
    const json listed = run.control("windows");
    for (const auto& w : listed["data"]) {
        if (w.value("workspace", 0) != 1 || w.value("floating", false)) continue;
        // Joins the driver's list to vorn's by window number. A parked tile's centre must reach
        // the right edge, less one point: with the edge at 1440, a tile 600 wide must start at
        // 1139 or further right.
        for (const auto& s : state["windows"])
            if (s["window"] == w["id"]) EXPECT_GE(s["frame"][0].get<double>() + s["frame"][2].get<double>() * 0.5, maxX - 1) << s.dump();
    }
    // "12 Notes ws1 3" becomes "Notes ws1 3". Sorted again, because the old order followed the
    // numbers.
    const std::vector<std::string> byApp = [&] {
        std::vector<std::string> rows;
        for (const auto& row : before) rows.push_back(row.substr(row.find(' ') + 1));
        std::sort(rows.begin(), rows.end());
        return rows;
    }();
    run.killHard();

    // A reboot: every window has another number.
    json desk = json::parse(readWholeFile(deskPath).value_or(""), nullptr, false);
    ASSERT_TRUE(desk.is_object());
    // One shift for all keeps the numbers distinct, 12 becoming 1012, while the saved state still
    // names the old ones.
    for (auto& app : desk["applications"])
        for (auto& w : app["windows"]) w["number"] = w["number"].get<uint32_t>() + 1000;
    const std::string renumbered = run.home.path() + "/renumbered.json";
    ASSERT_TRUE(writeFileAtomically(renumbered, desk.dump()));
    run.start(renumbered);
    ASSERT_TRUE(test::eventually(
        [&] { return run.vorn->log().find("restart recovery: desk diverged from the saved snapshot \u2014 restoring") != std::string::npos; }, 15))
        << run.vorn->log();
    // Compared without numbers, so two windows of one application may trade places and still
    // match.
    EXPECT_TRUE(test::eventually([&] { return run.windows(false) == byApp; })) << run.vorn->log();
}

TEST(DeskStateEndToEnd, AGarbageStateFileIsKeptAsideAndAFreshDeskStarts) {
    DeskStateRun run;
    // No run has made this folder yet, and the garbage must be there before the first start.
    ASSERT_TRUE(Paths::makeDirectories(run.support()));
    const std::string garbage = "{\"version\":2,\"displays\":{\"x\":";
    ASSERT_TRUE(writeFileAtomically(run.statePath(), garbage));
    run.start();
    EXPECT_EQ(readWholeFile(run.statePath() + ".bad").value_or(""), garbage);
    EXPECT_NE(run.vorn->log().find("desk state unreadable: "), std::string::npos);
    EXPECT_EQ(run.vorn->log().find("(restored)"), std::string::npos);
    EXPECT_TRUE(test::eventually([&] { return run.saved().has_value(); }, 10)) << "a new state.json";
}

TEST(DeskStateEndToEnd, KillsDuringABurstOfChangesNeverLeaveAnUnreadableFile) {
    DeskStateRun run;
    std::mt19937 random(35);
    for (int round = 0; round < 3; ++round) {
        run.start();
        // Round 0 visits 1, 2, 3, 1, 2, 3 and round 1 begins at 2, so the rounds do not repeat one
        // sequence.
        for (int i = 0; i < 6; ++i) run.control("workspace", {std::to_string(1 + (i + round) % 3)});
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random)));
        run.killHard();
        // A kill may come before the first save, so a missing file passes; one that exists must
        // decode.
        if (Paths::exists(run.statePath())) EXPECT_TRUE(run.saved()) << "round " << round;
    }
}

TEST(DeskStateEndToEnd, AfterFiveSecondsOfWindowEventsAKillNineFindsARecentStateFile) {
    DeskStateRun run;
    run.start();
    // A first save must exist before the stream, so that the age measured at the end is that of a
    // real file.
    ASSERT_TRUE(test::eventually([&] { return run.saved().has_value(); }, 10)) << run.vorn->log();
    // Windows opening and closing back to back: never a pause as long as the write's debounce.
    const auto streamEnds = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int opened = 0;
    while (std::chrono::steady_clock::now() < streamEnds) {
        json window = run.vorn->ask({{"cmd", "open"}, {"app", "Notes"}, {"frame", {100, 100, 500, 300}},
                                     {"title", "Stream " + std::to_string(opened)}});
        ASSERT_EQ(window["ok"], true) << window.dump();
        ++opened;
        json closed = run.vorn->ask({{"cmd", "close"}, {"window", window.value("window", 0u)}});
        ASSERT_EQ(closed["ok"], true) << closed.dump();
    }
    run.killHard();
    // Taken after the kill, when this run can no longer touch the file. A file last written before
    // the five-second stream would be at least five seconds old and miss the limit of three.
    const auto age = std::filesystem::file_time_type::clock::now() - std::filesystem::last_write_time(run.statePath());
    EXPECT_LT(age, std::chrono::seconds(3)) << opened << " windows opened and closed";
    EXPECT_TRUE(run.saved()) << "the state file reads";
}

}  // namespace
}  // namespace vorn
