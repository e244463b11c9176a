// Resuming and dismissing lost sessions with a scripted holder for `recover` and `dismiss`: the
// outcome table with what the consoles flash, the greeting typed into a session brought back in its
// conversation, the ledger's offer kept until the holder has the session, one recover per key at a
// time, the batch spacing, and dismissal in both witnesses.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "Platform/system/Environment.h"
#include "Vorn/agents/HolderPrograms.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/TermSessions.h"
#include "Vorn/agents/TermTile.h"
#include "Vorn/console/ConsoleWindow.h"
#include "VornCore/desk/TileProfileCoding.h"
#include "tests/Vorn/agentdesk/AgentDeskFixture.h"
#include "Vorn/agents/SessionRecovery.h"

namespace vorn::test {
namespace {

const std::string kId = "0d1e2f30-1111-4222-8333-444455556666";

struct ResumeDismiss : AgentDeskHome {
    ProjectFolders projects;
    std::string project = projects.path() + "/site";
    std::string holder;
    double deadline = vorn::HolderPrograms::deadline;

    ResumeDismiss() {
        vorn::HolderPrograms::deadline = 2;
        // The desk's display, so that the consoles show what is flashed.
        wm->syncDisplays();
        loop.drain();
        // Answers `recover` with the exit code in ~/exit and ~/answer when there is one, else the
        // holder's own answer for the code (an id on 0, its word for a missing folder on 1, a reason
        // on 6), `dismiss` with dismissed; every call is written to ~/calls.
        holder = script("holder", "echo \"$@\" >> \"$HOME/calls\"\n"
                                  "case \"$1\" in\n"
                                  "recover) code=$(cat \"$HOME/exit\")\n"
                                  "  [ \"$code\" = hang ] && exec sleep 30\n"
                                  "  [ -f \"$HOME/answer\" ] && { cat \"$HOME/answer\"; exit $code; }\n"
                                  "  [ \"$code\" = 0 ] && echo '{\"id\":\"feed0001\",\"resumed\":true}'\n"
                                  "  [ \"$code\" = 1 ] && echo '{\"ok\":false,\"error\":\"cwd_missing\"}'\n"
                                  "  [ \"$code\" = 6 ] && echo '{\"reason\":\"no conversation\"}'\n"
                                  "  exit $code ;;\n"
                                  "dismiss) echo '{\"dismissed\":true}' ;;\n"
                                  "list) exit 9 ;;\n"
                                  "esac\n");
    }
    ~ResumeDismiss() override {
        vorn::HolderPrograms::deadline = deadline;
        until([&] { return deskAgents(*wm).sessions->recovering.empty() && !deskAgents(*wm).sessions->holderAsking; }, 15);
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
        deskAgents(*wm).sessions->ledger.entries[kId] = e;
        HolderRecovery::Row r;
        r.id = "abcd1234";
        r.cwd = project;
        r.lane = "agent";
        r.agentSessionId = kId;
        r.lost = HolderRecovery::Lost::crash;
        r.lostAt = now() - 600;
        r.resumable = resumable;
        deskAgents(*wm).sessions->holderRows = std::vector<HolderRecovery::Row>{r};
        deskAgents(*wm).sessions->recoveryHolder = holder;
    }
    std::string calls() { return readWholeFile(home / "calls").value_or(""); }
    // What the console of the desk's display shows in its application slot: the last flash, in the
    // console's capitals.
    std::string flashed() {
        const auto& text = wm->displays.begin()->second->console().s.appText;
        return text ? text->string : "";
    }
};

// A holder session's socket as a test stands it up: it takes the connections the application makes
// to type into the session and keeps every byte they send.
struct ListeningLane {
    int fd = -1;
    std::vector<int> peers;
    std::string received;

    ListeningLane(const std::string& sessions, const std::string& id) {
        Paths::makeDirectories(sessions, 0700);
        EXPECT_TRUE(writeFileAtomically(sessions + "/" + id + ".json", R"({"lane":"agent","crew":"SITE"})"));
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string path = sessions + "/" + id + ".sock";
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
        EXPECT_EQ(::listen(fd, 4), 0);
    }
    ~ListeningLane() {
        for (int p : peers) ::close(p);
        ::close(fd);
    }
    // Takes waiting connections and what they sent so far.
    void take() {
        for (int p; (p = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) peers.push_back(p);
        char buf[4096];
        for (int p : peers)
            for (ssize_t n; (n = ::read(p, buf, sizeof buf)) > 0;) received.append(buf, size_t(n));
    }
};

TEST_F(ResumeDismiss, OutcomesOfARecoverThroughTheHolder) {
    struct Case {
        std::string exit;
        std::optional<std::string> answer;  // the holder's own answer for the code when none
        std::string shown;
        std::string flash;
        bool dismissedInLedger;
    };
    const Case cases[] = {
        {"0", std::nullopt, "recovered(newId: feed0001, resumed: true)", "SITE \u00B7 RESUMED AS FEED0001", true},
        {"0", R"({"id":"feed0002","resumed":false})", "recovered(newId: feed0002, resumed: false)",
         "SITE \u00B7 RESTARTED AS FEED0002", true},
        {"0", R"({"dismissed":true})", "dismissed(already: nil)", "SITE \u00B7 DISMISSED", true},
        {"0", "{}", "failed(code: 0, detail: no id in the holder's answer)", "SITE \u00B7 RECOVER FAILED (0)", false},
        {"1", std::nullopt, "cwdMissing", "SITE \u00B7 ITS FOLDER IS GONE", false},
        {"1", R"({"ok":false,"error":"usage"})", "failed(code: 1, detail: usage)", "SITE \u00B7 RECOVER FAILED (1)", false},
        {"2", std::nullopt, "noSuchSession", "SITE \u00B7 NO SUCH SESSION", false},
        {"3", std::nullopt, "holderAlive", "SITE \u00B7 STILL RUNNING \u00B7 NOTHING TO RECOVER", false},
        {"4", std::nullopt, "noAnswer", "SITE \u00B7 THE HOLDER DIDN'T ANSWER", false},
        {"6", std::nullopt, "cannotResume(reason: no conversation)",
         "SITE \u00B7 CAN'T RESUME \u00B7 START FRESH IN THE SAME FOLDER?", false},
        {"5", std::nullopt, "failed(code: 5, detail: nil)", "SITE \u00B7 RECOVER FAILED (5)", false},
        {"hang", std::nullopt, "noAnswer", "SITE \u00B7 THE HOLDER DIDN'T ANSWER", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit + " " + c.answer.value_or("-"));
        ASSERT_TRUE(writeFileAtomically(home / "exit", c.exit));
        if (c.answer) ASSERT_TRUE(writeFileAtomically(home / "answer", *c.answer));
        else ::unlink((home / "answer").c_str());
        lose();
        // Two cases log the same outcome: the count tells this one's line from the one before.
        const std::string line = "recover: SITE [holder abcd1234] \u2014 " + c.shown;
        const size_t before = loggedCount(line);
        deskAgents(*wm).sessions->resumeRecovered(kId, false, "cli");
        EXPECT_TRUE(logged("resume: SITE [0d1e2f30] \u2014 from cli"));
        ASSERT_TRUE(until([&] { return loggedCount(line) > before; }, 15)) << logText();
        EXPECT_EQ(flashed(), c.flash);
        EXPECT_EQ(deskAgents(*wm).sessions->ledger.entries.at(kId).dismissed, c.dismissedInLedger);
        EXPECT_TRUE(until([&] { return deskAgents(*wm).sessions->recovering.empty() && !deskAgents(*wm).sessions->holderAsking; }));
    }
    EXPECT_NE(calls().find("recover abcd1234 --json"), std::string::npos);
    EXPECT_EQ(agents->calls.front(), "toggleLink") << "the agent tile opens for the session";

    // A holder program that cannot be started: the recover fails with -1.
    lose();
    deskAgents(*wm).sessions->recoveryHolder = home / "no-such-holder";
    deskAgents(*wm).sessions->resumeRecovered(kId, false, "cli");
    ASSERT_TRUE(until([&] { return logged("recover: SITE [holder abcd1234] \u2014 failed(code: -1"); }, 15)) << logText();
    EXPECT_EQ(flashed(), "SITE \u00B7 RECOVER FAILED (-1)");
    EXPECT_FALSE(deskAgents(*wm).sessions->ledger.entries.at(kId).dismissed);
}

TEST_F(ResumeDismiss, ASessionBroughtBackInItsConversationIsGreetedTwoSecondsLater) {
    struct Case {
        std::string name;
        bool lostInRestart;
        bool fresh;
        bool resumed;  // the holder's answer
        std::optional<std::string> greeting;
    };
    const std::string rest = ". Same conversation; your background tasks (Tollo watchers, tails, builds) did not "
                             "survive. Re-arm any you still need the tracked way, then carry on.";
    const Case cases[] = {
        {"died", false, false, true, "Vorn resumed this session after its process died" + rest},
        {"restart", true, false, true, "Vorn resumed this session after this Mac restarted (power loss or crash)" + rest},
        {"restarted, not resumed", false, false, false, std::nullopt},
        {"fresh", false, true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ListeningLane lane(sessions(), "feed0001");
        ASSERT_TRUE(writeFileAtomically(home / "exit", "0"));
        ASSERT_TRUE(writeFileAtomically(home / "answer", std::string(R"({"id":"feed0001","resumed":)") +
                                                             (c.resumed ? "true" : "false") + "}"));
        lose();
        if (c.lostInRestart) deskAgents(*wm).sessions->ledger.entries[kId].lostInRestart = now() - 590;
        deskAgents(*wm).sessions->resumeRecovered(kId, c.fresh, "bridge row");
        ASSERT_TRUE(until([&] { return deskAgents(*wm).sessions->recovering.empty(); }, 15)) << logText();
        loop.advance(1.9);
        loop.drain();
        lane.take();
        EXPECT_TRUE(lane.peers.empty()) << "nothing is typed before 2 s";
        loop.advance(0.2);
        if (c.greeting) {
            EXPECT_TRUE(until([&] {
                lane.take();
                return lane.received.find(*c.greeting) != std::string::npos;
            })) << lane.received;
            EXPECT_NE(lane.received.find(R"("op":"say")"), std::string::npos) << lane.received;
        } else {
            until([&] { return false; }, 0.3);
            lane.take();
            EXPECT_TRUE(lane.peers.empty()) << lane.received;
        }
        // The one-shot connection is let go after its hold.
        loop.advance(2);
        loop.drain();
        EXPECT_TRUE(until([&] { return deskAgents(*wm).sessions->recovering.empty() && !deskAgents(*wm).sessions->holderAsking; }));
        ::unlink((sessions() + "/feed0001.sock").c_str());
    }
}

TEST_F(ResumeDismiss, ASecondResumeWhileTheFirstRecoverRunsIsRefused) {
    ASSERT_TRUE(writeFileAtomically(home / "exit", "hang"));
    lose();
    deskAgents(*wm).sessions->resumeRecovered(kId, false, "bridge row");
    deskAgents(*wm).sessions->resumeRecovered(kId, false, "bridge row");
    EXPECT_TRUE(logged("resume: SITE [0d1e2f30] is being recovered already"));
    EXPECT_EQ(flashed(), "SITE \u00B7 RECOVERING ALREADY");
    ASSERT_TRUE(until([&] { return deskAgents(*wm).sessions->recovering.empty(); }, 15));
    size_t recovers = 0;
    for (size_t at = calls().find("recover "); at != std::string::npos; at = calls().find("recover ", at + 1)) ++recovers;
    EXPECT_EQ(recovers, 1u);
}

TEST_F(ResumeDismiss, FreshAndNotResumableGoThroughTheHolderFresh) {
    ASSERT_TRUE(writeFileAtomically(home / "exit", "0"));
    lose(false);
    deskAgents(*wm).sessions->resumeRecovered(kId, true, "cli");
    ASSERT_TRUE(until([&] { return logged("recover: SITE [holder abcd1234] fresh"); }, 15));
    EXPECT_NE(calls().find("recover abcd1234 --json --fresh"), std::string::npos);
}

TEST_F(ResumeDismiss, WithoutTheHoldersOfferTheAgentStartsAgainFromTheLedger) {
    if (!Paths::isExecutableFile(deskAgents(*wm).holders->holderPath())) GTEST_SKIP() << "no vorn-zire beside the tests";
    Paths::makeDirectories(project);
    script("claude", "exec sleep 30\n");
    ScopedEnv path{"PATH", home.path() + ":" + Environment::value("PATH").value_or("/usr/bin:/bin")};
    // The holder offers the session but cannot resume it: the ledger's way, same conversation, and
    // the offer stays until the agent is seen alive again.
    lose(false);
    deskAgents(*wm).sessions->resumeRecovered(kId, false, "bridge row");
    EXPECT_TRUE(logged("claude --resume " + kId + " in " + project + " (hidden)"));
    EXPECT_EQ(flashed(), "RESUMING SITE");
    EXPECT_FALSE(deskAgents(*wm).sessions->ledger.entries.at(kId).dismissed);
    EXPECT_EQ(calls().find("recover"), std::string::npos);
    // Fresh, with no holder that answers: a new conversation in the same folder; the offer goes.
    deskAgents(*wm).sessions->holderRows.reset();
    deskAgents(*wm).sessions->recoveryHolder.reset();
    deskAgents(*wm).sessions->resumeRecovered(kId, true, "cli");
    EXPECT_TRUE(logged("resume: SITE [0d1e2f30] fresh \u2014 from cli"));
    EXPECT_TRUE(logged("] claude in " + project + " (hidden)"));
    EXPECT_EQ(flashed(), "SITE \u00B7 NEW CONVERSATION");
    EXPECT_TRUE(deskAgents(*wm).sessions->ledger.entries.at(kId).dismissed);
    EXPECT_TRUE(deskAgents(*wm).sessions->recovery().all.empty());
    EXPECT_EQ(deskAgents(*wm).holders->terms.size(), 2u);
    for (const auto& [id, tile] : deskAgents(*wm).holders->terms) tile->kill();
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
    deskAgents(*wm).sessions->holderRows = rows;  // no holder answers: sessions only the holder knew cannot be resumed
    deskAgents(*wm).sessions->resumeAllRecovered({"zire:aa01", "zire:aa02", "zire:aa03"});
    EXPECT_EQ(flashed(), "RESUMING 3 SESSIONS");
    loop.advance(0);
    EXPECT_EQ(loggedCount("resume: "), 1u);
    EXPECT_EQ(flashed(), "CAA01 \u00B7 THE HOLDER DIDN'T ANSWER");
    deskAgents(*wm).sessions->dismissRecovered("zire:aa03");
    EXPECT_TRUE((*deskAgents(*wm).sessions->holderRows)[2].dismissed);
    loop.advance(2);
    EXPECT_EQ(loggedCount("resume: "), 2u);
    loop.advance(2);
    EXPECT_EQ(loggedCount("resume: "), 2u) << "a dismissed session is not resumed";
    // A session only the holder knew keeps the holder's crew as its name.
    EXPECT_TRUE(logged("resume: Caa02 [zire:aa0] \u2014 from resume all"));
    deskAgents(*wm).sessions->resumeAllRecovered({});
    EXPECT_EQ(loggedCount("resume: "), 2u);
    deskAgents(*wm).sessions->resumeAllRecovered({"zire:aa02"});
    EXPECT_EQ(flashed(), "RESUMING 1 SESSION");
}

TEST_F(ResumeDismiss, DismissalReachesBothWitnesses) {
    lose();
    deskAgents(*wm).sessions->dismissRecovered(kId);
    EXPECT_TRUE(deskAgents(*wm).sessions->ledger.entries.at(kId).dismissed);
    EXPECT_TRUE((*deskAgents(*wm).sessions->holderRows)[0].dismissed) << "the board drops it at once";
    EXPECT_TRUE(deskAgents(*wm).sessions->recovery().all.empty());
    ASSERT_TRUE(until([&] { return calls().find("dismiss abcd1234") != std::string::npos; }));
    EXPECT_TRUE(until([&] { return !deskAgents(*wm).sessions->holderAsking; }));
    EXPECT_FALSE(logged("recovery: holder dismiss"));
    // An unknown key changes nothing.
    deskAgents(*wm).sessions->resumeRecovered("nobody", false, "cli");
    EXPECT_FALSE(logged("resume: ") && logged("[nobody"));
}

}  // namespace
}  // namespace vorn::test
