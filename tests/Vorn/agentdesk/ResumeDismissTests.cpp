// Resuming and dismissing lost sessions with a scripted holder for `recover` and `dismiss`: the
// outcome table, the ledger's offer kept until the holder has the session, one recover per key at a
// time, the batch spacing, and dismissal in both witnesses.
#include <gtest/gtest.h>

#include "Platform/system/Environment.h"
#include "Vorn/agents/TermTile.h"
#include "VornCore/desk/TileProfileCoding.h"
#include "tests/Vorn/agentdesk/AgentDeskFixture.h"

namespace vorn::test {
namespace {

const std::string kId = "0d1e2f30-1111-4222-8333-444455556666";

struct ResumeDismiss : AgentDeskHome {
    std::string project = ledgerProjects() + "/site";
    std::string holder;
    double deadline = WindowManager::holderDeadline;

    ResumeDismiss() {
        WindowManager::holderDeadline = 2;
        // Answers `recover` with the exit code in ~/exit and the holder's own answer for it (an id on
        // 0, its word for a missing folder on 1, a reason on 6), `dismiss` with dismissed; every call
        // is written to ~/calls.
        holder = script("holder", "echo \"$@\" >> \"$HOME/calls\"\n"
                                  "case \"$1\" in\n"
                                  "recover) code=$(cat \"$HOME/exit\")\n"
                                  "  [ \"$code\" = hang ] && exec sleep 30\n"
                                  "  [ \"$code\" = 0 ] && echo '{\"id\":\"feed0001\",\"resumed\":true}'\n"
                                  "  [ \"$code\" = 1 ] && echo '{\"ok\":false,\"error\":\"cwd_missing\"}'\n"
                                  "  [ \"$code\" = 6 ] && echo '{\"reason\":\"no conversation\"}'\n"
                                  "  exit $code ;;\n"
                                  "dismiss) echo '{\"dismissed\":true}' ;;\n"
                                  "list) exit 9 ;;\n"
                                  "esac\n");
    }
    ~ResumeDismiss() override {
        WindowManager::holderDeadline = deadline;
        until([&] { return wm->recovering.empty() && !wm->holderAsking; }, 15);
    }
    double now() {
        return std::chrono::duration<double>(clock->wallNow().time_since_epoch()).count() - referenceDateUnixSeconds;
    }
    // A session both witnesses lost: the ledger's gone entry and the holder's row for it.
    void lose(bool resumable = true) {
        SessionLedger::Entry e;
        e.sessionId = kId;
        e.cwd = project;
        e.name = "SITE";
        e.pid = 7;
        e.firstSeen = now() - 900;
        e.lastSeen = e.goneAt.emplace(now() - 600);
        wm->ledger.entries[kId] = e;
        HolderRecovery::Row r;
        r.id = "abcd1234";
        r.cwd = project;
        r.lane = "agent";
        r.agentSessionId = kId;
        r.lost = HolderRecovery::Lost::crash;
        r.lostAt = now() - 600;
        r.resumable = resumable;
        wm->holderRows = std::vector<HolderRecovery::Row>{r};
        wm->recoveryHolder = holder;
    }
    std::string calls() { return readWholeFile(home / "calls").value_or(""); }
};

TEST_F(ResumeDismiss, OutcomesOfARecoverThroughTheHolder) {
    struct Case {
        std::string exit;
        std::string shown;
        bool dismissedInLedger;
    };
    const Case cases[] = {
        {"0", "recovered(newId: feed0001, resumed: true)", true},
        {"1", "cwdMissing", false},
        {"2", "noSuchSession", false},
        {"3", "holderAlive", false},
        {"4", "noAnswer", false},
        {"6", "cannotResume(reason: no conversation)", false},
        {"5", "failed(code: 5, detail: nil)", false},
        {"hang", "noAnswer", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFileAtomically(home / "exit", c.exit));
        lose();
        wm->resumeRecovered(kId, false, "cli");
        EXPECT_TRUE(logged("resume: SITE [0d1e2f30] \u2014 from cli"));
        const std::string line = "recover: SITE [holder abcd1234] \u2014 " + c.shown;
        ASSERT_TRUE(until([&] { return logged(line); }, 15)) << c.exit << "\n" << logText();
        EXPECT_EQ(wm->ledger.entries.at(kId).dismissed, c.dismissedInLedger) << c.exit;
        EXPECT_TRUE(until([&] { return wm->recovering.empty() && !wm->holderAsking; }));
    }
    EXPECT_NE(calls().find("recover abcd1234 --json"), std::string::npos);
    EXPECT_EQ(agents->calls.front(), "toggleLink") << "the agent tile opens for the session";
}

TEST_F(ResumeDismiss, ASecondResumeWhileTheFirstRecoverRunsIsRefused) {
    ASSERT_TRUE(writeFileAtomically(home / "exit", "hang"));
    lose();
    wm->resumeRecovered(kId, false, "bridge row");
    wm->resumeRecovered(kId, false, "bridge row");
    EXPECT_TRUE(logged("resume: SITE [0d1e2f30] is being recovered already"));
    ASSERT_TRUE(until([&] { return wm->recovering.empty(); }, 15));
    size_t recovers = 0;
    for (size_t at = calls().find("recover "); at != std::string::npos; at = calls().find("recover ", at + 1)) ++recovers;
    EXPECT_EQ(recovers, 1u);
}

TEST_F(ResumeDismiss, FreshAndNotResumableGoThroughTheHolderFresh) {
    ASSERT_TRUE(writeFileAtomically(home / "exit", "0"));
    lose(false);
    wm->resumeRecovered(kId, true, "cli");
    ASSERT_TRUE(until([&] { return logged("recover: SITE [holder abcd1234] fresh"); }, 15));
    EXPECT_NE(calls().find("recover abcd1234 --json --fresh"), std::string::npos);
}

TEST_F(ResumeDismiss, WithoutTheHoldersOfferTheAgentStartsAgainFromTheLedger) {
    if (!Paths::isExecutableFile(wm->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    Paths::makeDirectories(project);
    script("claude", "exec sleep 30\n");
    ScopedEnv path{"PATH", home.path() + ":" + Environment::value("PATH").value_or("/usr/bin:/bin")};
    // The holder offers the session but cannot resume it: the ledger's way, same conversation, and
    // the offer stays until the agent is seen alive again.
    lose(false);
    wm->resumeRecovered(kId, false, "bridge row");
    EXPECT_TRUE(logged("claude --resume " + kId + " in " + project + " (hidden)"));
    EXPECT_FALSE(wm->ledger.entries.at(kId).dismissed);
    EXPECT_EQ(calls().find("recover"), std::string::npos);
    // Fresh, with no holder that answers: a new conversation in the same folder; the offer goes.
    wm->holderRows.reset();
    wm->recoveryHolder.reset();
    wm->resumeRecovered(kId, true, "cli");
    EXPECT_TRUE(logged("resume: SITE [0d1e2f30] fresh \u2014 from cli"));
    EXPECT_TRUE(logged("] claude in " + project + " (hidden)"));
    EXPECT_TRUE(wm->ledger.entries.at(kId).dismissed);
    EXPECT_TRUE(wm->recovery().all.empty());
    EXPECT_EQ(wm->terms.size(), 2u);
    for (const auto& [id, tile] : wm->terms) tile->kill();
}

TEST_F(ResumeDismiss, ResumeAllIsSpacedAndSkipsWhatWasDismissedMeanwhile) {
    std::vector<HolderRecovery::Row> rows;
    for (const char* id : {"aa01", "aa02", "aa03"}) {
        HolderRecovery::Row r;
        r.id = id;
        r.crew = std::string("C") + id;
        r.cwd = project;
        r.lane = "agent";
        r.lost = HolderRecovery::Lost::crash;
        r.lostAt = now() - 60;
        rows.push_back(r);
    }
    wm->holderRows = rows;  // no holder answers: sessions only the holder knew cannot be resumed
    wm->resumeAllRecovered({"zire:aa01", "zire:aa02", "zire:aa03"});
    loop.advance(0);
    EXPECT_EQ(loggedCount("resume: "), 1u);
    wm->dismissRecovered("zire:aa03");
    EXPECT_TRUE((*wm->holderRows)[2].dismissed);
    loop.advance(2);
    EXPECT_EQ(loggedCount("resume: "), 2u);
    loop.advance(2);
    EXPECT_EQ(loggedCount("resume: "), 2u) << "a dismissed session is not resumed";
    // A session only the holder knew keeps the holder's crew as its name.
    EXPECT_TRUE(logged("resume: Caa02 [zire:aa0] \u2014 from resume all"));
    wm->resumeAllRecovered({});
    EXPECT_EQ(loggedCount("resume: "), 2u);
}

TEST_F(ResumeDismiss, DismissalReachesBothWitnesses) {
    lose();
    wm->dismissRecovered(kId);
    EXPECT_TRUE(wm->ledger.entries.at(kId).dismissed);
    EXPECT_TRUE((*wm->holderRows)[0].dismissed) << "the board drops it at once";
    EXPECT_TRUE(wm->recovery().all.empty());
    ASSERT_TRUE(until([&] { return calls().find("dismiss abcd1234") != std::string::npos; }));
    EXPECT_TRUE(until([&] { return !wm->holderAsking; }));
    EXPECT_FALSE(logged("recovery: holder dismiss"));
    // An unknown key changes nothing.
    wm->resumeRecovered("nobody", false, "cli");
    EXPECT_FALSE(logged("resume: ") && logged("[nobody"));
}

}  // namespace
}  // namespace vorn::test
