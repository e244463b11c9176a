// The recovery list: the real holder asked for what it lost, one question at a time with a forced
// one remembered, and holder rows from scratch or the application's own folder never offered.
#include <gtest/gtest.h>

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
    // Unforced questions wait 30 s after the last.
    const double asked = deskAgents(*wm).sessions->holderAskedAt;
    loop.advance(10);
    deskAgents(*wm).sessions->refreshHolderRecovery(false);
    EXPECT_FALSE(deskAgents(*wm).sessions->holderAsking);
    loop.advance(21);
    deskAgents(*wm).sessions->refreshHolderRecovery(false);
    EXPECT_TRUE(deskAgents(*wm).sessions->holderAsking);
    EXPECT_GT(deskAgents(*wm).sessions->holderAskedAt, asked);
    ASSERT_TRUE(until([&] { return !deskAgents(*wm).sessions->holderAsking; }));
    EXPECT_EQ(loggedCount("answers ("), 1u) << "an unchanged answer is not logged again";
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
