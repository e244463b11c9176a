// The session ledger kept from the agent tool's session files: who enters, what a disappearance
// means, when the file is written, what a restart cost, and a listing that fails.
#include <gtest/gtest.h>

#include <signal.h>

#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Vorn/agents/DeskAgents.h"
#include "Vorn/agents/Pid.h"
#include "Vorn/agents/TermSessions.h"
#include "VornCore/desk/TileProfileCoding.h"
#include "tests/Vorn/agentdesk/AgentDeskFixture.h"
#include "Vorn/agents/SessionRecovery.h"
#include "Vorn/shell/DeskAssembly.h"

namespace vorn::test {
namespace {

using Wall = std::chrono::system_clock::time_point;

struct LedgerUpkeep : AgentDeskHome {
    // Project folders outside the scratch prefixes, or the ledger would skip them.
    ProjectFolders projectsDir;
    // Initialised from projectsDir, so it must stay declared after it: members are built in
    // declaration order.
    std::string projects = projectsDir.path();
    std::vector<pid_t> sleepers;
    // Worked out once, so it stays put while the tests move the clock. A session last seen before
    // this moment counts as lost in the restart.
    Wall booted = clock->wallNow() - std::chrono::hours(24);

    LedgerUpkeep() {
        // The hook is static and the lambda holds this fixture, so the destructor has to clear it
        // or a later test would call into a destroyed object.
        SessionRecovery::bootTimeSource = [this] { return std::optional<Wall>(booted); };
        Paths::makeDirectories(home / ".claude/sessions");
    }
    ~LedgerUpkeep() override {
        SessionRecovery::bootTimeSource = nullptr;
        for (pid_t p : sleepers) ::kill(p, SIGKILL);
    }
    // Gives a pid that is truly alive, since liveness is asked of the system. The sixty seconds
    // are real time, not the loop's, and the destructor kills whatever is left.
    pid_t sleeper() {
        auto p = ChildProcess::launchDetached({"/bin/sleep", "60"}, {});
        EXPECT_TRUE(p);
        sleepers.push_back(*p);
        return *p;
    }
    // The defaults describe a session that may enter the ledger; a test overrides one argument to
    // make it ineligible.
    void session(int64_t pid, const std::string& id, const std::string& cwd, const std::string& kind = "interactive",
                 const std::string& entrypoint = "cli") {
        nlohmann::json j{{"pid", pid}, {"sessionId", id}, {"cwd", cwd}, {"kind", kind}, {"entrypoint", entrypoint}};
        ASSERT_TRUE(writeFileAtomically(home / (".claude/sessions/" + std::to_string(pid) + ".json"), j.dump()));
    }
    void transcript(const std::string& cwd, const std::string& id, const std::string& text) {
        auto path = AgentRecord::transcriptPath(home.path(), cwd, id);
        ASSERT_TRUE(path);
        ASSERT_TRUE(Paths::makeDirectories(Paths::parent(*path)));
        ASSERT_TRUE(writeFileAtomically(*path, text));
    }
    // A signal takes effect some time after kill returns, so this waits until the pid is really
    // gone. Otherwise the next tick could still find the process alive.
    void endProcess(pid_t pid) {
        ::kill(pid, SIGKILL);
        ASSERT_TRUE(until([&] { return !Pid::alive(pid); }));
    }
    // Ledger entries keep times as seconds from the reference date, not from the Unix epoch, so
    // wall times are shifted before they go into one.
    double reference(Wall t) {
        return std::chrono::duration<double>(t.time_since_epoch()).count() - referenceDateUnixSeconds;
    }
};

// Both ids begin with the same eight characters, the part the log prints, so log checks tell the
// sessions apart by name.
const std::string kSite = "0d1e2f30-1111-4222-8333-444455556666";
const std::string kShop = "0d1e2f30-1111-4222-8333-777788889999";

TEST_F(LedgerUpkeep, OnlyLiveInteractiveSessionsInProjectFoldersEnter) {
    const std::string site = projects + "/site";
    const pid_t live = sleeper();
    session(live, kSite, site);
    // From here each session fails on one point: its kind, its entrypoint, a scratch folder, a
    // dead process, and lastly a file that is not JSON. Only the first session is left to enter.
    session(sleeper(), "aaaaaaaa-1111-4222-8333-444455556666", site, "print");
    session(sleeper(), "bbbbbbbb-1111-4222-8333-444455556666", site, "interactive", "claude-desktop");
    session(sleeper(), "cccccccc-1111-4222-8333-444455556666", "/private/var/folders/ab/T/x");
    pid_t dead = sleeper();
    endProcess(dead);
    session(dead, "dddddddd-1111-4222-8333-444455556666", site);
    ASSERT_TRUE(writeFileAtomically(home / ".claude/sessions/junk.json", "{not json"));
    // An old ledger entry in a scratch folder is dropped when the file is loaded.
    SessionLedger old;
    old.entries["eeeeeeee-1111-4222-8333-444455556666"] = {"eeeeeeee-1111-4222-8333-444455556666", "/tmp/x", "X"};
    ASSERT_TRUE(SessionLedgerStore().save(old));
    // The open board's row gives the session its title.
    deskAgents(*wm).sessions->boardTitle = [&](int64_t pid) { return pid == live ? std::optional<std::string>("fix the login") : std::nullopt; };

    deskAgents(*wm).sessions->startLedger();
    ASSERT_EQ(deskAgents(*wm).sessions->ledger.entries.size(), 1u);
    // The name is the project folder's last component in capitals: a path ending in /site gives
    // SITE.
    EXPECT_EQ(deskAgents(*wm).sessions->ledger.entries.at(kSite).name, "SITE");
    EXPECT_EQ(deskAgents(*wm).sessions->ledger.entries.at(kSite).title, "fix the login");
    EXPECT_TRUE(Paths::exists(SessionLedgerStore::path())) << "the first tick always saves";
    EXPECT_TRUE(deskAgents(*wm).sessions->recovery().all.empty());

    endProcess(live);
    loop.advance(5);
    EXPECT_EQ(loggedCount("ledger: SITE [0d1e2f30] gone without /exit \u2014 recoverable"), 1u);
    ASSERT_EQ(deskAgents(*wm).sessions->recovery().all.size(), 1u);
    // The session file still names the dead pid, so this second tick meets the same disappearance
    // again and must stay silent.
    loop.advance(5);
    EXPECT_EQ(loggedCount("gone without /exit"), 1u) << "one line per disappearance";
}

TEST_F(LedgerUpkeep, ACleanExitIsNotOfferedAndOldEntriesArePruned) {
    const std::string shop = projects + "/shop";
    const pid_t p = sleeper();
    session(p, kShop, shop);
    // The /exit command in the transcript is what separates this ending from the one above, which
    // had no transcript and was recoverable. It is written before the process ends so that the
    // tick noticing the death can read it.
    transcript(shop, kShop, "{\"type\":\"user\",\"message\":{\"content\":\"<command-name>/exit</command-name>\"}}\n");
    deskAgents(*wm).sessions->startLedger();
    endProcess(p);
    loop.advance(5);
    EXPECT_TRUE(deskAgents(*wm).sessions->ledger.entries.at(kShop).endedCleanly);
    EXPECT_FALSE(logged("gone without /exit"));
    EXPECT_TRUE(deskAgents(*wm).sessions->recovery().all.empty());
    // Fourteen days after it went, the entry goes.
    clock->advance(14 * 86400 + 10);
    // The clock jumped to ten seconds past fourteen days without running the loop; this tick does
    // the pruning.
    loop.advance(5);
    EXPECT_TRUE(deskAgents(*wm).sessions->ledger.entries.empty());
}

TEST_F(LedgerUpkeep, SavesWhenSomethingChangesAndOnceAMinuteOtherwise) {
    const pid_t p = sleeper();
    session(p, kSite, projects + "/site");
    deskAgents(*wm).sessions->startLedger();
    const Wall first = deskAgents(*wm).sessions->ledgerSavedAt;
    // The ticks at 5 to 55 seconds find nothing new and leave the save time alone. The one at 60
    // saves because a minute has passed, and the one at 65 because a session appeared.
    loop.advance(55);
    EXPECT_EQ(deskAgents(*wm).sessions->ledgerSavedAt, first);
    loop.advance(5);
    EXPECT_EQ(deskAgents(*wm).sessions->ledgerSavedAt, first + std::chrono::seconds(60));
    session(sleeper(), kShop, projects + "/shop");
    loop.advance(5);
    EXPECT_EQ(deskAgents(*wm).sessions->ledgerSavedAt, first + std::chrono::seconds(65)) << "a new session is saved in its tick";
}

TEST_F(LedgerUpkeep, ARestartIsAnnouncedOncePerRun) {
    // Three sessions last seen before the machine booted.
    SessionLedger before;
    // Five minutes before the boot, which is 24 hours and 5 minutes before the test's present.
    const double seen = reference(booted - std::chrono::minutes(5));
    const std::pair<const char*, const char*> lost[] = {{"API", "a"}, {"SITE", "b"}, {"SHOP", "c"}};
    for (auto [name, tail] : lost) {
        const std::string id = std::string("0d1e2f30-1111-4222-8333-00000000000") + tail;
        before.entries[id] = {id, projects + "/" + name, name, std::nullopt, 7, seen - 60, seen};
    }
    // Entries are keyed by id, so a repeated tail would silently overwrite one and spoil the
    // counts below.
    ASSERT_EQ(before.entries.size(), 3u);
    ASSERT_TRUE(SessionLedgerStore().save(before));
    deskAgents(*wm).sessions->startLedger();
    EXPECT_EQ(loggedCount("session(s) lost in the restart at"), 1u);
    EXPECT_TRUE(logged("ledger: 3 session(s) lost in the restart at "));
    EXPECT_EQ(deskAgents(*wm).sessions->recovery().restart.size(), 3u);
    EXPECT_EQ(deskAgents(*wm).sessions->restartLossIds().size(), 3u);
    loop.advance(30);
    EXPECT_EQ(loggedCount("session(s) lost in the restart at"), 1u);
    // The next run of the application announces it once more.
    auto again = DeskAssembly::make(loop);
    deskAgents(*again).holders->agentDesk = agents;
    // The second desk loads the same saved ledger, so the fact that the loss was announced must
    // live in the running object and not in the file.
    deskAgents(*again).sessions->startLedger();
    EXPECT_EQ(loggedCount("session(s) lost in the restart at"), 2u);
}

TEST_F(LedgerUpkeep, AFolderThatCannotBeListedSkipsTheTick) {
    const pid_t p = sleeper();
    session(p, kSite, projects + "/site");
    deskAgents(*wm).sessions->startLedger();
    ASSERT_FALSE(deskAgents(*wm).sessions->ledger.entries.at(kSite).goneAt);
    // The sessions folder replaced by a file: nothing can be said of the sessions in it.
    std::filesystem::remove_all(home / ".claude/sessions");
    ASSERT_TRUE(writeFileAtomically(home / ".claude/sessions", "x"));
    // Covers two ticks. The process is still alive, so a gone time could only come from taking the
    // failed listing for an absence.
    loop.advance(10);
    EXPECT_FALSE(deskAgents(*wm).sessions->ledger.entries.at(kSite).goneAt);
    EXPECT_FALSE(logged("gone without /exit"));
}

TEST_F(LedgerUpkeep, EndedByTheApplicationMarksTheLiveEntryOfThatPid) {
    const pid_t p = sleeper();
    session(p, kSite, projects + "/site");
    // An older session whose pid the live one reuses.
    SessionLedger before;
    const double now = reference(clock->wallNow());
    // Puts the same pid in two entries, so a lookup by pid alone could mark the wrong one.
    before.entries[kShop] = {kShop, projects + "/shop", "SHOP", std::nullopt, p, now - 120, now - 90, now - 60};
    ASSERT_TRUE(SessionLedgerStore().save(before));
    deskAgents(*wm).sessions->startLedger();
    const Wall saved = deskAgents(*wm).sessions->ledgerSavedAt;
    // Moves the clock off the first save time; without this, a save made below would carry the
    // same time and go unnoticed.
    loop.advance(5);
    deskAgents(*wm).sessions->ledgerEnded(999999999);
    EXPECT_EQ(deskAgents(*wm).sessions->ledgerSavedAt, saved) << "an unknown pid saves nothing";
    deskAgents(*wm).sessions->ledgerEnded(p);
    EXPECT_TRUE(deskAgents(*wm).sessions->ledger.entries.at(kSite).endedCleanly);
    EXPECT_FALSE(deskAgents(*wm).sessions->ledger.entries.at(kShop).endedCleanly);
    // No tick runs after ledgerEnded, so the call itself must have saved.
    EXPECT_NE(deskAgents(*wm).sessions->ledgerSavedAt, saved);
}

}  // namespace
}  // namespace vorn::test
