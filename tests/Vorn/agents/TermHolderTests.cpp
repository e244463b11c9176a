// `term` on real holders (`vorn-zire` beside the test program) in a private short home: start a
// shell session, list the sessions folder with junk in it, type keys and read the screen and the
// prompt runs, kill the session and see its tile leave the desk.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/ui/Window.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/LaneLink.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/control/TermCommand.h"
#include "tests/Vorn/agents/ScriptedAgentDesk.h"
#include "tests/Vorn/windows/ManagerDesk.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;

struct TermHolder : ManagerDesk {
    ScopedEnv sessionsEnv{"VORN_SESSIONS_DIR", std::nullopt};
    std::shared_ptr<ScriptedAgentDesk> agents = std::make_shared<ScriptedAgentDesk>();
    std::vector<std::string> started;

    TermHolder() {
        makeManager();
        deskAgents(*wm).holders->agentDesk = agents;
    }
    ~TermHolder() override {
        for (const auto& id : started) TermCommand::run(deskAgents(*wm), {"kill", id});
        for (const auto& id : started)
            eventually([&] { return !Paths::exists(LaneLink::sessionsFolder() + "/" + id + ".sock"); }, 5,
                       [this] { loop.runOnce(0.01); });
        deskAgents(*wm).holders->terms.clear();
        // The manager goes before the sessions folder's variable is restored, as it was made after it.
        wm.reset();
    }
    json run(std::vector<std::string> words, int code = 0) {
        CommandResult r = TermCommand::run(deskAgents(*wm), words);
        EXPECT_EQ(r.code, code) << ::testing::PrintToString(words) << " " << r.data;
        return json::parse(r.data);
    }
    bool until(const std::function<bool()>& p, double seconds = 10) {
        return eventually(p, seconds, [this] { loop.runOnce(0.01); });
    }
    std::string startShell() {
        json r = run({"new", "--", "/bin/sh"});
        EXPECT_TRUE(r.contains("id")) << r.dump();
        std::string id = r.value("id", "");
        if (!id.empty()) started.push_back(id);
        return id;
    }
};

TEST_F(TermHolder, NewKeysScreenGhostAndList) {
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    ASSERT_TRUE(Paths::makeDirectories(home.path() + "/api"));
    json made = run({"new", "--cwd", "~/api", "--", "/bin/sh"});
    ASSERT_TRUE(made.contains("id")) << made.dump();
    const std::string id = made["id"];
    started.push_back(id);
    EXPECT_EQ(made["crew"], "API");
    EXPECT_EQ(id.size(), 8u);
    ASSERT_TRUE(deskAgents(*wm).holders->terms.count(id));
    const WindowID window = deskAgents(*wm).holders->terms.at(id)->window->windowNumber();
    ASSERT_TRUE(wm->windows.count(window));
    EXPECT_EQ(wm->windows.at(window).appName, "VORN\u00B7TERM \u00B7 API");
    // A second session in the same folder gets a numbered crew; a named crew is taken as given.
    json second = run({"new", "--cwd", "~/api", "--", "/bin/sh"});
    started.push_back(second["id"]);
    EXPECT_EQ(second["crew"], "API·2");

    EXPECT_EQ(run({"keys", id, "6563686f2068690a"}), (json{{"sent", 8}}));
    ASSERT_TRUE(until([&] {
        std::string screen = run({"screen", id}).get<std::string>();
        size_t typed = screen.find("echo hi");
        return typed != std::string::npos && screen.find("hi", typed + 7) != std::string::npos;
    })) << run({"screen", id});

    // The line starts over at its first column: the shell's prompt may share the row.
    const std::string ghostLine = "printf '\\r\\342\\235\\257 \\033[2mtry this\\033[0m\\n'\n";
    std::string hex;
    for (unsigned char c : ghostLine) hex += fmt::format("{:02x}", c);
    run({"keys", id, hex});
    ASSERT_TRUE(until([&] { return run({"ghost", id}).size() == 2; })) << run({"ghost", id}) << run({"screen", id});
    json runs = run({"ghost", id});
    EXPECT_EQ(runs[1]["text"].get<std::string>().rfind("try this", 0), 0u);
    EXPECT_EQ(runs[1]["dim"], true);

    // Junk beside the records: not JSON, not a record, and a FIFO that must not block the listing.
    const std::string folder = LaneLink::sessionsFolder();
    ASSERT_TRUE(writeFileAtomically(folder + "/a.json", "{not json"));
    ASSERT_TRUE(writeFileAtomically(folder + "/b.txt", "{}"));
    ASSERT_EQ(::mkfifo((folder + "/c.json").c_str(), 0600), 0);
    // A holder writes its record once it settles, so the second one can come a moment later.
    json list;
    ASSERT_TRUE(until([&] {
        list = run({"list"});
        return list.size() == 2u;
    })) << list.dump();
    for (const auto& record : list) {
        EXPECT_EQ(record["attached"], true);
        EXPECT_TRUE(record["rss_mb"].is_number_integer()) << record.dump();
        EXPECT_TRUE(record["pid"].is_number_integer());
    }
    EXPECT_EQ(run({}).size(), list.size()) << "no words lists";
}

TEST_F(TermHolder, KillEndsTheSessionAndTheTileLeaves) {
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    const std::string id = startShell();
    ASSERT_FALSE(id.empty());
    const WindowID window = deskAgents(*wm).holders->terms.at(id)->window->windowNumber();
    std::optional<json> record;
    ASSERT_TRUE(until([&] {
        record = LaneLink::record(id);
        return record && (*record)["pid"].is_number_integer();
    }));
    const int64_t pid = (*record)["pid"];
    EXPECT_EQ(run({"kill", id}), "killing " + id);
    ASSERT_TRUE(until([&] { return deskAgents(*wm).holders->terms.empty(); }));
    EXPECT_FALSE(wm->windows.count(window));
    ASSERT_TRUE(until([&] { return !Paths::exists(LaneLink::sessionsFolder() + "/" + id + ".sock"); }));
    loop.advance(3.0);
    EXPECT_EQ(agents->calls.back(), "ledgerEnded " + std::to_string(pid));
    started.clear();
}

// A tile killed before anything sized it (kept off the desk, killed at once) still ends its session:
// the holder, still waiting for its first viewer's size, would otherwise drop the kill and keep its
// shell running with nobody to see it.
TEST_F(TermHolder, ATileKilledBeforeItWasSizedEndsItsSession) {
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    auto id = deskAgents(*wm).holders->newTerm("OPS", home.path(), {"/bin/sh"}, false);
    ASSERT_TRUE(id);
    started.push_back(*id);
    const auto tile = deskAgents(*wm).holders->terms.at(*id);
    ASSERT_FALSE(tile->sentSize());
    tile->kill();
    const std::string sock = LaneLink::sessionsFolder() + "/" + *id + ".sock";
    EXPECT_TRUE(until([&] { return !Paths::exists(sock); })) << "the holder ended";
    EXPECT_TRUE(until([&] { return deskAgents(*wm).holders->terms.empty(); })) << "and its tile went with it";
}

TEST_F(TermHolder, KillWithoutTileOrLaneSendsNothingAndNotesNothing) {
    const std::string folder = LaneLink::sessionsFolder();
    ASSERT_TRUE(Paths::makeDirectories(folder, 0700));
    ASSERT_TRUE(writeFileAtomically(folder + "/abcd0001.json", R"({"pid": 4242, "lane": "raw", "crew": "X"})"));
    EXPECT_EQ(run({"kill", "abcd0001"}, 1), "attach abcd0001 first \u2014 the holder takes orders from its viewer");
    loop.advance(5.0);
    EXPECT_TRUE(agents->calls.empty());
    EXPECT_EQ(run({"attach", "../x"}, 2), "usage: vorn term attach <id>");
    EXPECT_EQ(run({"attach", "abcd0001"}, 1), "no session abcd0001");
    EXPECT_EQ(run({"keys", "abcd0001", "0a0"}, 2), "usage: vorn term keys <holder-id> <hex>");
    ASSERT_TRUE(writeFileAtomically(folder + "/abcd0002.json", R"({"pid": 7, "lane": "agent"})"));
    EXPECT_EQ(run({"screen", "abcd0002"}, 1), "abcd0002 is a structured lane \u2014 it has no screen");
    EXPECT_EQ(run({"kill", "abcd0002"}, 1), "no holder listening at abcd0002");
    loop.advance(5.0);
    EXPECT_TRUE(agents->calls.empty());
}

TEST_F(TermHolder, CrewNumbering) {
    EXPECT_EQ(TermSessions::nextNumbered("API", {}), "API");
    EXPECT_EQ(TermSessions::nextNumbered("API", {"API", "API\u00B72"}), "API\u00B73");
    EXPECT_EQ(TermSessions::nextNumbered("API", {"API\u00B72"}), "API");
    EXPECT_EQ(TermSessions::nextNumbered("API", {"API", "API\u00B73"}), "API\u00B72");
}

}  // namespace
}  // namespace vorn::test
