// The recovery list: the real holder asked for what it lost, one question at a time with a forced
// one remembered, asked again only when its sessions change (a running holder's own rewrites of its
// record ask nothing, its end asks at once), and holder rows from scratch or the application's own
// folder never offered.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>

#include <nlohmann/json.hpp>

#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/TermSessions.h"
#include "VornCore/desk/TileProfileCoding.h"
#include "tests/Vorn/agentdesk/AgentDeskFixture.h"
#include "Vorn/agents/SessionRecovery.h"

namespace vorn::test {
namespace {

struct RecoveryList : AgentDeskHome {
    double now() {
        return std::chrono::duration<double>(clock->wallNow().time_since_epoch()).count() - referenceDateUnixSeconds;
    }
    HolderRecovery::Row row(const std::string& id, const std::string& cwd) {
        HolderRecovery::Row r;
        r.id = id;
        r.cwd = cwd;
        r.lane = "agent";
        r.crew = "C" + id.substr(0, 2);
        r.lost = HolderRecovery::Lost::crash;
        r.lostAt = now() - 600;
        r.resumable = true;
        return r;
    }
};

TEST_F(RecoveryList, TheHolderIsAskedOnceAtATimeAndAnswersAreLoggedOnChange) {
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    int published = 0;
    deskAgents(*wm).sessions->recoveryChanged = [&](const SessionRecovery::RecoveryList&) { ++published; };
    deskAgents(*wm).sessions->refreshHolderRecovery(false);
    EXPECT_TRUE(deskAgents(*wm).sessions->holderAsking);
    // A forced question while one is in flight is asked as soon as that one completes.
    deskAgents(*wm).sessions->refreshHolderRecovery(true);
    EXPECT_TRUE(deskAgents(*wm).sessions->holderAskPending);
    const double firstAsked = deskAgents(*wm).sessions->holderAskedAt;
    // The clock moves without running the loop: the first answer may already wait in it, and the
    // forced question it starts must be told apart from the first by its time.
    clock->advance(1);
    ASSERT_TRUE(until([&] { return !deskAgents(*wm).sessions->holderAsking && !deskAgents(*wm).sessions->holderAskPending && deskAgents(*wm).sessions->holderAskedAt > firstAsked; }));
    ASSERT_TRUE(until([&] { return !deskAgents(*wm).sessions->holderAsking; }));
    ASSERT_TRUE(deskAgents(*wm).sessions->holderRows) << logText();
    EXPECT_EQ(deskAgents(*wm).sessions->recoveryHolder, deskAgents(*wm).holders->holderPath());
    EXPECT_EQ(loggedCount("recovery: " + deskAgents(*wm).holders->holderPath() + " answers (0 row(s))"), 1u);
    EXPECT_EQ(published, 1) << "the same rows again publish nothing";
    // An unforced question waits for a change in the sessions folder: a record written there asks.
    const double asked = deskAgents(*wm).sessions->holderAskedAt;
    loop.advance(31);
    deskAgents(*wm).sessions->refreshHolderRecovery(false);
    EXPECT_FALSE(deskAgents(*wm).sessions->holderAsking);
    ASSERT_TRUE(Paths::makeDirectories(sessions()));
    ASSERT_TRUE(writeFileAtomically(sessions() + "/5e5510aa.json", "{}"));
    deskAgents(*wm).sessions->refreshHolderRecovery(false);
    EXPECT_TRUE(deskAgents(*wm).sessions->holderAsking);
    EXPECT_GT(deskAgents(*wm).sessions->holderAskedAt, asked);
    ASSERT_TRUE(until([&] { return !deskAgents(*wm).sessions->holderAsking; }));
    EXPECT_EQ(loggedCount("answers ("), 1u) << "an unchanged answer is not logged again";
}

TEST_F(RecoveryList, ARunningHoldersRewritesAskNothingAndItsEndOffersItsSession) {
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    auto& recovery = *deskAgents(*wm).sessions;
    ProjectFolders projects;
    const std::string project = projects.path() + "/shop";
    ASSERT_TRUE(Paths::makeDirectories(project));
    ASSERT_TRUE(Paths::makeDirectories(sessions()));
    // The "holder": a process of ours that the record names, its record rewritten as a holder does
    // (a temporary renamed over it).
    pid_t holder = 0;
    char sleepPath[] = "/bin/sleep", forever[] = "600";
    char* argv[] = {sleepPath, forever, nullptr};
    ASSERT_EQ(posix_spawn(&holder, sleepPath, nullptr, nullptr, argv, environ), 0);
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } reaper{holder};
    const std::string record = sessions() + "/1a2b0001.json";
    auto beat = [&] {
        // The holder's times are the machine's (the listing prunes what it lost a fortnight ago by them).
        const double wall = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        const nlohmann::json r = {{"holder", "quon-hold 0.1.0"}, {"holder_pid", holder}, {"crew", "SHOP"}, {"lane", "agent"},
                                  {"cwd", project}, {"state", "idle"}, {"created_at", wall - 60}, {"last_seen", wall}};
        ASSERT_TRUE(writeFileAtomically(record + ".tmp", r.dump()));
        ASSERT_EQ(std::rename((record + ".tmp").c_str(), record.c_str()), 0);
    };
    beat();
    recovery.refreshHolderRecovery(false);
    ASSERT_TRUE(until([&] { return !recovery.holderAsking && recovery.holderRows; })) << logText();
    EXPECT_TRUE(recovery.holderRows->empty());
    const double asked = recovery.holderAskedAt;
    for (int second = 0; second < 120; ++second) {
        beat();
        loop.advance(1);
        recovery.refreshHolderRecovery(false);
        ASSERT_FALSE(recovery.holderAsking) << "asked after " << second << " s of rewrites";
    }
    EXPECT_EQ(recovery.holderAskedAt, asked);

    // Its end: the holder is asked without waiting for the loop's clock, and the session is offered.
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    reaper.pid = 0;
    ASSERT_TRUE(until([&] { return !recovery.holderAsking && recovery.holderRows && recovery.holderRows->size() == 1; }))
        << logText();
    const auto all = recovery.recovery().all;
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].sessionId, "zire:1a2b0001");
}

TEST_F(RecoveryList, RowsFromScratchOrTheApplicationsFolderAreNeverOffered) {
    ProjectFolders projects;
    const std::string project = projects.path() + "/site";
    deskAgents(*wm).sessions->holderRows = std::vector<HolderRecovery::Row>{
        row("a1", project), row("a2", "/tmp/x"), row("a3", "/private/var/folders/x/T/y"),
        row("a4", Paths::appSupport() + "/sessions/work"), row("a5", Paths::temporaryDirectory() + "w")};
    auto list = deskAgents(*wm).sessions->recovery();
    ASSERT_EQ(list.all.size(), 1u);
    EXPECT_EQ(list.all[0].sessionId, "zire:a1");
    EXPECT_TRUE(list.restart.empty());
}

}  // namespace
}  // namespace vorn::test
