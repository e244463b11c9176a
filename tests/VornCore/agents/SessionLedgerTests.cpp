/*
 * Follows a ledger of agent sessions as lists of live ones are fed into it. An update adds or
 * refreshes the sessions it is given, marks those no longer listed as gone and returns the ids
 * that have just gone. Those marks, along with the ended and dismissed flags, decide what can be
 * offered for recovery, in what order, and what pruning removes. Times are plain seconds passed in
 * by the caller, so the tests choose their own clock.
 */
#include <gtest/gtest.h>

#include "VornCore/agents/SessionLedger.h"

namespace vorn {
namespace {

using Entry = SessionLedger::Entry;
using Live = SessionLedger::Live;

// Seconds in a day, the unit of the times used throughout.
constexpr double kDay = 86'400;

Live live(const std::string& id, int64_t pid = 100, std::optional<std::string> title = std::nullopt,
          const std::string& name = "APP") {
    return Live{id, "/Users/dev/" + id, name, std::move(title), pid};
}

// The entry was last seen at the moment it went and first seen 100 seconds earlier. Tests that
// need a live entry build one here and then reset goneAt.
Entry gone(const std::string& id, double goneAt, std::optional<double> lostInRestart = std::nullopt,
           const std::string& name = "APP") {
    Entry e;
    e.sessionId = id;
    e.cwd = "/w";
    e.name = name;
    e.firstSeen = goneAt - 100;
    e.lastSeen = goneAt;
    e.goneAt = goneAt;
    e.lostInRestart = lostInRestart;
    return e;
}

SessionLedger ledgerOf(std::vector<Entry> entries) {
    SessionLedger l;
    for (auto& e : entries) l.entries[e.sessionId] = e;
    return l;
}

std::vector<std::string> entryIds(const std::vector<Entry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries) out.push_back(e.sessionId);
    return out;
}

TEST(SessionLedgerUpdate, NewLiveAndGoneEntries) {
    SessionLedger l;
    EXPECT_TRUE(l.update({live("a", 1, "T"), live("b", 2)}, 1000, std::nullopt).empty());
    ASSERT_EQ(l.entries.size(), 2u);
    const Entry& a = l.entries.at("a");
    EXPECT_EQ(a.firstSeen, 1000);
    EXPECT_EQ(a.lastSeen, 1000);
    EXPECT_EQ(a.title, "T");
    EXPECT_FALSE(a.goneAt);

    auto goneIds = l.update({}, 1005, std::nullopt);
    // Sorting keeps the check independent of the order in which the ids are returned.
    std::sort(goneIds.begin(), goneIds.end());
    EXPECT_EQ(goneIds, (std::vector<std::string>{"a", "b"}));
    // With no boot time given, goneAt is the time of the update that missed the session, not the
    // 1000 at which it was last seen.
    EXPECT_EQ(l.entries.at("a").goneAt, 1005);
    // Already gone entries are left exactly as they are.
    SessionLedger before = l;
    // The boot time 1500 is later than the last sighting at 1000, which would mark a live entry as
    // lost in a restart. These are already gone, so they are neither changed nor reported again.
    EXPECT_TRUE(l.update({}, 2000, 1500).empty());
    EXPECT_EQ(l, before);
}

TEST(SessionLedgerUpdate, TitlesFlagsAndRevival) {
    SessionLedger l;
    l.update({live("a", 1, "First")}, 10, std::nullopt);
    l.update({live("a", 2)}, 20, std::nullopt);  // no title: keeps it
    EXPECT_EQ(l.entries.at("a").title, "First");
    EXPECT_EQ(l.entries.at("a").pid, 2);
    // The same id twice in one list: the later value wins, an absent title does not erase one.
    l.update({live("a", 3, "Second"), live("a", 4)}, 30, std::nullopt);
    EXPECT_EQ(l.entries.at("a").title, "Second");
    EXPECT_EQ(l.entries.at("a").pid, 4);

    // The session has to go, end and be dismissed before it returns, so that there are three marks
    // to clear. Coming back wipes them all, yet firstSeen keeps its 10 from the first sighting.
    l.update({}, 40, std::nullopt);
    l.markEnded("a");
    l.dismiss("a");
    l.update({live("a", 5)}, 50, std::nullopt);
    const Entry& a = l.entries.at("a");
    EXPECT_FALSE(a.goneAt);
    EXPECT_FALSE(a.endedCleanly);
    EXPECT_FALSE(a.dismissed);
    EXPECT_EQ(a.firstSeen, 10);
    EXPECT_EQ(a.lastSeen, 50);
}

TEST(SessionLedgerUpdate, BootTimeMarksLostInRestartOnlyWhenStrictlyEarlier) {
    SessionLedger l;
    l.update({live("old"), live("edge")}, 100, std::nullopt);
    // Set by hand so that this entry was last seen exactly at the boot time used below.
    l.entries.at("edge").lastSeen = 500;
    l.update({}, 1000, 500);
    // Last seen at 100, before the boot at 500, so it must have stopped by then: goneAt falls back
    // to 100 and the restart is recorded. The edge entry was seen at 500, which isn't earlier, so
    // it counts as gone at the update's 1000.
    EXPECT_EQ(l.entries.at("old").goneAt, 100);
    EXPECT_EQ(l.entries.at("old").lostInRestart, 500);
    EXPECT_EQ(l.entries.at("edge").goneAt, 1000);
    EXPECT_FALSE(l.entries.at("edge").lostInRestart);
}

TEST(SessionLedgerUpdate, MalformedSessionIdsAreIgnored) {
    SessionLedger l;
    // An empty id and one with path characters are skipped without affecting the valid one in the
    // same list.
    l.update({live("../../etc"), live(""), live("ok-1")}, 1, std::nullopt);
    EXPECT_EQ(l.entries.size(), 1u);
    EXPECT_TRUE(l.entries.count("ok-1"));
}

TEST(SessionLedgerMarks, UnknownIdsChangeNothing) {
    SessionLedger l = ledgerOf({gone("a", 10)});
    SessionLedger before = l;
    l.markEnded("zz");
    l.dismiss("zz");
    EXPECT_EQ(l, before);
}

TEST(SessionLedgerMarks, EndingBySessionPicksTheLiveEntryNotAnOldOneWithTheSamePid) {
    SessionLedger l = ledgerOf({gone("old", 10)});
    l.entries.at("old").pid = 42;
    l.update({live("new", 42)}, 100, std::nullopt);
    // Process ids get reused, so without a session id only an entry that is still live may match
    // pid 42.
    l.markEndedSession(std::nullopt, 42);
    EXPECT_FALSE(l.entries.at("old").endedCleanly);
    EXPECT_TRUE(l.entries.at("new").endedCleanly);

    SessionLedger m = ledgerOf({gone("old", 10)});
    m.entries.at("old").pid = 42;
    m.markEndedSession(std::nullopt, 42);  // no live entry with that pid: nothing
    EXPECT_FALSE(m.entries.at("old").endedCleanly);
    // No entry has pid 7; the session id alone selects the entry, even though it is already gone.
    m.markEndedSession(std::string("old"), 7);  // the session id decides when known
    EXPECT_TRUE(m.entries.at("old").endedCleanly);
}

TEST(SessionLedgerRecoverable, WindowBoundsAndFlags) {
    const double now = 10 * kDay, window = SessionLedger::kRecoveryWindow;
    Entry ended = gone("ended", now - 10);
    ended.endedCleanly = true;
    Entry dismissed = gone("dismissed", now - 10);
    dismissed.dismissed = true;
    Entry liveEntry = gone("live", 0);
    liveEntry.goneAt.reset();
    // An entry exactly one window old still counts, and one second more puts it out. A goneAt
    // ahead of now is accepted too.
    SessionLedger l = ledgerOf({gone("edge", now - window), gone("outside", now - window - 1),
                                gone("future", now + 50), ended, dismissed, liveEntry});
    // Later goneAt comes first, so the future entry leads. Ended, dismissed and live entries are
    // left out.
    EXPECT_EQ(entryIds(l.recoverable(now, window)), (std::vector<std::string>{"future", "edge"}));
    EXPECT_TRUE(l.lostInRestart(now, window).empty());
}

TEST(SessionLedgerRecoverable, LatestRestartFirstThenLaterGoneThenName) {
    const double now = 1000, window = SessionLedger::kRecoveryWindow;
    SessionLedger l = ledgerOf({
        gone("r1", 100, 500), gone("r2", 200, 500),  // lost in the latest restart
        gone("plain", 900),                          // later than both, still after them
        gone("older-restart", 300, 250),             // an earlier restart sorts among the plain ones
        gone("za", 50, std::nullopt, "Zeta"), gone("aa", 50, std::nullopt, "alpha"),
    });
    // The latest restart is 500, so r2 and r1 lead although plain went later, at 900. The rest
    // follow by goneAt: 900, 300, then the two at 50. Those tie and go by name in byte order,
    // where the capital Z of Zeta sorts before the small a of alpha.
    EXPECT_EQ(entryIds(l.recoverable(now, window)),
              (std::vector<std::string>{"r2", "r1", "plain", "older-restart", "za", "aa"}));
    EXPECT_EQ(entryIds(l.lostInRestart(now, window)), (std::vector<std::string>{"r2", "r1"}));

    // With the latest restart's entries dismissed, the earlier restart becomes the latest.
    l.dismiss("r1");
    l.dismiss("r2");
    EXPECT_EQ(entryIds(l.lostInRestart(now, window)), (std::vector<std::string>{"older-restart"}));
    // Restart 250 is now the latest one left, which lifts its entry above plain, the one with the
    // later goneAt.
    EXPECT_EQ(entryIds(l.recoverable(now, window)).front(), "older-restart");
}

TEST(SessionLedgerPrune, KeepsLiveAndRecentDropsOld) {
    const double now = 400 * kDay;
    Entry ancientLive = gone("live", 0);
    // Without goneAt the entry counts as live, and pruning leaves it alone however old its times
    // are.
    ancientLive.goneAt.reset();
    ancientLive.firstSeen = now - 365 * kDay;
    SessionLedger l = ledgerOf({gone("13d", now - 13 * kDay), gone("15d", now - 15 * kDay), ancientLive});
    l.prune(now, SessionLedger::kKeep);
    EXPECT_TRUE(l.entries.count("13d"));
    EXPECT_FALSE(l.entries.count("15d"));
    EXPECT_TRUE(l.entries.count("live"));
}

TEST(SessionLedgerExit, MarkerMustBeWithinTheLast12NonEmptyLines) {
    const std::string marker = R"({"content":"<command-name>/exit</command-name>"})";
    // The marker is line after + 1 from the end, so 11 following lines make it the 12th. With
    // blanks set, two empty lines follow each one.
    auto tail = [&](int after, bool blanks) {
        std::string t = marker + "\n";
        for (int i = 0; i < after; ++i) t += std::string("{}\n") + (blanks ? "\n\n" : "");
        return t;
    };
    EXPECT_TRUE(SessionLedger::endedWithExit(tail(11, false)));   // 12th from the end
    EXPECT_FALSE(SessionLedger::endedWithExit(tail(12, false)));  // 13th
    EXPECT_TRUE(SessionLedger::endedWithExit(tail(11, true)));    // blank lines do not count
    EXPECT_FALSE(SessionLedger::endedWithExit(""));
    // The bare command text isn't enough; the marker includes the command-name tags around it.
    EXPECT_FALSE(SessionLedger::endedWithExit("/exit\n"));
}

}  // namespace
}  // namespace vorn
