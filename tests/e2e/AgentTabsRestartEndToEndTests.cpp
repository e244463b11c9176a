// The agent tile's tabs with live agents through a crash of the running program: terminal claudes
// (the fake terminal claude) and structured lanes in real holders. A killed lane's crew name is free
// again for the next lane; a numbered tab keeps its name after vorn and its older namesake are killed
// outright; the permission mode read off one terminal's screen does not stay on a lane's tab; and a
// terminal claude ended with `term end --yes` is not logged as lost. And the chip row shows the chips
// of the tab shown only.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>
#include <tuple>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Platform/system/Environment.h"
#include "VornCore/transcripts/ContextGauge.h"
#include "e2e/AgentsHome.h"
#include "e2e/DriverReadings.h"
#include "e2e/ProgramRun.h"
#include "e2e/RecordedSessionsEnd.h"
#include "e2e/RunningVorn.h"
#include "support/ProjectFolders.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

json term(const std::vector<std::string>& words) {
    std::vector<std::string> args{"term"};
    args.insert(args.end(), words.begin(), words.end());
    // Code 5: the desk was too busy to run it and says so; asked again for a while.
    auto r = test::run_program(test::kVornHelper, args, {});
    for (int again = 0; r.code == 5 && again < 100; ++again) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        r = test::run_program(test::kVornHelper, args, {});
    }
    json answer = json::parse(r.out, nullptr, false);
    return answer.is_object() || answer.is_array() ? answer : json{{"out", r.out}, {"err", r.err}, {"code", r.code}};
}

json readJson(const std::string& path) { return json::parse(readWholeFile(path).value_or(""), nullptr, false); }

// The live session records of the agent tool whose working folder is `cwd`.
std::vector<json> sessionsIn(const std::string& home, const std::string& cwd) {
    std::vector<json> out;
    for (const auto& name : FileSystem::list(home + "/.claude/sessions")) {
        const json r = readJson(home + "/.claude/sessions/" + name);
        if (r.is_object() && r.value("cwd", "") == cwd && r.value("pid", 0) > 1 && ::kill(r.value("pid", 0), 0) == 0)
            out.push_back(r);
    }
    return out;
}

// The holder records of live structured lanes, by session id.
std::map<std::string, json> liveLanes(const std::string& sessions) {
    std::map<std::string, json> out;
    for (const auto& name : FileSystem::list(sessions)) {
        if (name.size() <= 5 || name.substr(name.size() - 5) != ".json") continue;
        const json r = readJson(sessions + "/" + name);
        if (r.is_object() && r.value("lane", "") == "agent" && ::kill(r.value("holder_pid", 0), 0) == 0 &&
            r.value("holder_pid", 0) > 1)
            out[name.substr(0, name.size() - 5)] = r;
    }
    return out;
}

TEST(AgentTabsRestartEndToEnd, NamesModesAndEndsThroughACrash) {
    test::AgentsHome agents{"vorn-tabs"};
    ASSERT_TRUE(agents.ready);
    test::TempDir& home = agents.home;
    const std::string support = home.path() + "/Library/Application Support/Vorn";
    const std::string sessions = support + "/sessions";
    ASSERT_TRUE(Paths::makeDirectories(home.path() + "/Library/Preferences", 0700));
    ASSERT_TRUE(writeFileAtomically(home.path() + "/Library/Preferences/com.telvane.vorn.json", R"({"hail.undoSeconds": 0})"));
    test::RecordedSessionsEnd cleanup{{sessions, home.path() + "/.claude/sessions"}};
    test::ProjectFolders projectsDir;
    const std::string cart = projectsDir.path() + "/cart", shop = projectsDir.path() + "/shop",
                      laneDir = projectsDir.path() + "/lanes";
    for (const auto& d : {cart, shop, laneDir}) ASSERT_TRUE(Paths::makeDirectories(d));

    json older, newer;
    {
        RunningVorn first(home.path());
        ASSERT_TRUE(first.ok());
        ASSERT_TRUE(test::eventually([&] { return first.log().find("managing ") != std::string::npos; }, 20)) << first.log();

        // A lane killed outright leaves its socket file; its crew name is free for the next lane.
        ASSERT_EQ(term({"structured", laneDir}).value("ok", true), true);
        std::map<std::string, json> live;
        ASSERT_TRUE(test::eventually([&] { return (live = liveLanes(sessions)).size() == 1; }, 20)) << first.log();
        EXPECT_EQ(live.begin()->second["crew"], "LANES");
        ::kill(live.begin()->second.value("pid", 0), SIGKILL);
        ::kill(live.begin()->second.value("holder_pid", 0), SIGKILL);
        ASSERT_TRUE(test::eventually([&] { return liveLanes(sessions).empty(); }, 10));
        ASSERT_TRUE(Paths::exists(sessions + "/" + live.begin()->first + ".sock"));
        ASSERT_EQ(term({"structured", laneDir}).value("ok", true), true);
        ASSERT_TRUE(test::eventually([&] { return (live = liveLanes(sessions)).size() == 1; }, 20)) << first.log();
        EXPECT_EQ(live.begin()->second["crew"], "LANES") << "a killed session's crew is not counted";

        // Two claudes in one project, numbered; a third elsewhere.
        EXPECT_EQ(term({"new", "--cwd", cart, "--", "claude"}).value("crew", ""), "CART");
        EXPECT_EQ(term({"new", "--cwd", cart, "--", "claude"}).value("crew", ""), "CART\u00B72");
        EXPECT_EQ(term({"new", "--cwd", shop, "--", "claude"}).value("crew", ""), "SHOP");
        ASSERT_TRUE(test::eventually([&] { return sessionsIn(home.path(), cart).size() == 2 && sessionsIn(home.path(), shop).size() == 1; }, 30))
            << first.log();
        // The agents by the crews of their holders (their process ids say nothing of which came first).
        const auto crewAgent = [&](const std::string& crew) {
            for (const auto& name : FileSystem::list(sessions)) {
                const json r = readJson(sessions + "/" + name);
                if (r.is_object() && r.value("crew", "") == crew)
                    for (const json& s : sessionsIn(home.path(), cart))
                        if (s.value("pid", -1) == r.value("pid", 0)) return std::make_pair(r, s);
            }
            return std::make_pair(json(), json());
        };
        json olderHolder;
        std::tie(olderHolder, older) = crewAgent("CART");
        newer = crewAgent("CART\u00B72").second;
        ASSERT_TRUE(older.is_object() && newer.is_object()) << first.log();
        ASSERT_EQ(term({"multi", "open"}).value("multi_term", ""), "open");
        json tabs;
        ASSERT_TRUE(test::eventually([&] {
            tabs = term({"multi", "status"})["tabs"];
            return tabs.is_array() && tabs.size() == 4;
        }, 20)) << tabs << first.log();
        EXPECT_NE(tabs.dump().find("\"CART\u00B72\""), std::string::npos) << tabs;
        // The tabs are saved once the tile has taken them up.
        ASSERT_TRUE(test::eventually([&] {
            const json prefs = readJson(home.path() + "/Library/Preferences/com.telvane.vorn.json");
            return prefs.is_object() && prefs.contains("multi.pids") && prefs["multi.pids"].size() == 3;
        }, 20)) << first.log();

        // The crash: vorn and the older CART claude with its holder, at once.
        ASSERT_GT(olderHolder.value("holder_pid", 0), 1) << olderHolder;
        first.killHard();
        ::kill(older.value("pid", 0), SIGKILL);
        ::kill(olderHolder.value("holder_pid", 0), SIGKILL);
        ASSERT_TRUE(test::eventually([&] { return ::kill(olderHolder.value("holder_pid", 0), 0) != 0; }, 10));
    }

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("link: DERODADODE restored") != std::string::npos; }, 30))
        << vorn.log();
    ASSERT_EQ(vorn.ask({{"cmd", "reduce-motion"}, {"on", true}}).value("ok", false), true);
    // The numbered tab keeps its name.
    json tabs = term({"multi", "status"})["tabs"];
    EXPECT_NE(tabs.dump().find("\"CART\u00B72\""), std::string::npos) << tabs << vorn.log();
    EXPECT_EQ(tabs.dump().find("\"CART\""), std::string::npos) << tabs;
    EXPECT_TRUE(test::eventually([&] { return test::driverText(vorn, "CART\u00B72").has_value(); }, 10));
    if (const char* keep = std::getenv("VORN_KEEP_SHOTS")) {
        auto shot = test::driverScreenshot(vorn, home / "shots");
        if (shot) (void)shot->writePNG(std::string(keep) + "/after-restart.png");
    }

    // The mode on CART·2's screen shows on its tab, and not on the lane's.
    ASSERT_TRUE(test::clickText(vorn, "CART\u00B72")) << json(test::driverTexts(vorn)).dump();
    ASSERT_TRUE(test::eventually([&] { return test::driverText(vorn, "MODE MANUAL \u25BE").has_value(); }, 20))
        << json(test::driverTexts(vorn)).dump() << vorn.log();
    ASSERT_TRUE(test::clickText(vorn, "LANES\u00B7S")) << json(test::driverTexts(vorn)).dump();
    EXPECT_TRUE(test::eventually([&] { return !test::driverText(vorn, "MODE MANUAL \u25BE").has_value(); }, 10))
        << json(test::driverTexts(vorn)).dump();

    // Ended with /exit from the command line: not logged as lost. The shop claude killed afterwards
    // is, which shows the ledger has looked since. (The older CART, killed in the crash, is lost and
    // may be judged at any tick of the new run: only CART·2's own line counts here.)
    const size_t before = vorn.log().size();
    const json ended = term({"end", "CART\u00B72", "--yes"});
    EXPECT_EQ(ended.value("ok", true), true) << ended;
    ASSERT_TRUE(test::eventually([&] { return ::kill(newer.value("pid", 0), 0) != 0; }, 20)) << vorn.log();
    ::kill(sessionsIn(home.path(), shop).at(0).value("pid", 0), SIGKILL);
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("ledger: SHOP [", before) != std::string::npos; }, 30))
        << vorn.log();
    const std::string since = vorn.log().substr(before);
    EXPECT_NE(since.find("ledger: SHOP ["), std::string::npos);
    EXPECT_EQ(since.find("ledger: CART\u00B72 ["), std::string::npos) << since;
}

// The chip row's reading ("DIR SHOP  MODEL FAKE 1 ▾  …"), "" while none shows.
std::string chipRow(const RunningVorn& vorn) {
    for (const auto& t : test::driverTexts(vorn))
        if (t.value("text", "").rfind("DIR ", 0) == 0) return t.value("text", "");
    return "";
}

// The chip row belongs to the tab shown: two terminal claudes in two folders, the first with a model in
// its transcript; a click on the second's pill shows that tab's own folder, never the folder or the
// model of the tab left.
TEST(AgentTabsRestartEndToEnd, ASwitchShowsOnlyTheTabsOwnChips) {
    test::AgentsHome agents{"vorn-chips"};
    ASSERT_TRUE(agents.ready);
    test::TempDir& home = agents.home;
    const std::string sessions = home.path() + "/Library/Application Support/Vorn/sessions";
    ASSERT_TRUE(Paths::makeDirectories(home.path() + "/Library/Preferences", 0700));
    ASSERT_TRUE(writeFileAtomically(home.path() + "/Library/Preferences/com.telvane.vorn.json", R"({"hail.undoSeconds": 0})"));
    test::RecordedSessionsEnd cleanup{{sessions, home.path() + "/.claude/sessions"}};
    test::ProjectFolders projects;
    const std::string shop = projects.path() + "/shop", cart = projects.path() + "/cart";
    for (const auto& d : {shop, cart}) ASSERT_TRUE(Paths::makeDirectories(d));

    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("managing ") != std::string::npos; }, 20)) << vorn.log();
    ASSERT_EQ(vorn.ask({{"cmd", "reduce-motion"}, {"on", true}}).value("ok", false), true);

    EXPECT_EQ(term({"new", "--cwd", shop, "--", "claude"}).value("crew", ""), "SHOP");
    json shopAgent;
    ASSERT_TRUE(test::eventually([&] {
        const auto found = sessionsIn(home.path(), shop);
        if (!found.empty()) shopAgent = found.front();
        return !found.empty();
    }, 30)) << vorn.log();
    // The shop claude has talked: its transcript names its model.
    const std::string transcript = home.path() + "/.claude/projects/" + ContextGauge::projectSlug(shop) + "/" +
                                   shopAgent.value("sessionId", "") + ".jsonl";
    ASSERT_TRUE(Paths::makeDirectories(Paths::parent(transcript)));
    ASSERT_TRUE(writeFileAtomically(transcript, R"({"type":"assistant","timestamp":"2026-01-01T10:00:00Z","cwd":")" + shop +
                                                    R"(","message":{"model":"claude-fake-1","content":[{"type":"text","text":"hi"}]}})" "\n"));
    EXPECT_EQ(term({"new", "--cwd", cart, "--", "claude"}).value("crew", ""), "CART");
    ASSERT_TRUE(test::eventually([&] { return !sessionsIn(home.path(), cart).empty(); }, 30)) << vorn.log();
    ASSERT_EQ(term({"multi", "open"}).value("multi_term", ""), "open");
    ASSERT_TRUE(test::eventually([&] {
        const json tabs = term({"multi", "status"})["tabs"];
        return tabs.is_array() && tabs.size() == 2;
    }, 20)) << vorn.log();

    // The shop tab shows its folder and its model.
    ASSERT_TRUE(test::eventually([&] { return test::clickText(vorn, "SHOP"); }, 10)) << json(test::driverTexts(vorn)).dump();
    std::string row;
    ASSERT_TRUE(test::eventually([&] {
        row = chipRow(vorn);
        return row.rfind("DIR SHOP ", 0) == 0 && row.find("MODEL FAKE") != std::string::npos;
    }, 20)) << row << json(test::driverTexts(vorn)).dump();

    // The cart tab: its own folder, and nothing of the shop tab's, however long one looks.
    ASSERT_TRUE(test::clickText(vorn, "CART")) << json(test::driverTexts(vorn)).dump();
    // Read as soon as the pill is clicked, and again a while: never the shop tab's folder or model.
    bool own = false;
    for (int look = 0; look < 10; ++look) {
        row = chipRow(vorn);
        if (row.find("SHOP") != std::string::npos || row.find("FAKE") != std::string::npos) break;
        own = own || row.rfind("DIR CART", 0) == 0;
    }
    EXPECT_EQ(row.find("SHOP"), std::string::npos) << row;
    EXPECT_EQ(row.find("FAKE"), std::string::npos) << row;
    EXPECT_TRUE(own || test::eventually([&] { return chipRow(vorn).rfind("DIR CART", 0) == 0; }, 20)) << chipRow(vorn);
    if (const char* keep = std::getenv("VORN_KEEP_SHOTS"))
        if (auto shot = test::driverScreenshot(vorn, home / "shots")) (void)shot->writePNG(std::string(keep) + "/cart-chips.png");
}

}  // namespace
}  // namespace vorn
