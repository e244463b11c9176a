// The usage service on real files in a temporary home: transcripts with set modification times,
// Drane records, an Antigravity store built here with SQLite (also while another connection writes
// in WAL mode), a fake keychain tool and a loopback usage endpoint; disabled providers; the
// service's cycle and hand-off to the main loop.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Vorn/usage/AIUsageMeters.h"
#include "Vorn/usage/ClaudeLiveReader.h"
#include "Vorn/usage/UsageReaders.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

// Feeds the usage readers with made-up sources and checks the windows, notes and reasons they
// report. Helpers write transcripts, a SQLite store and a fake keychain script into a temporary
// home, and the fixture's sources point there, so the readers never need the real account.
// Timestamps are made relative to the wall clock, because the readers are given the current time
// and judge age by it. The last tests go up a level: one collects all providers at once, the other
// runs the service's background cycle, whose results reach the main loop only when that loop is
// drained.
double wallNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// Formats in UTC, as the closing Z demands. Fractions of a second are cut off and the milliseconds
// are always zero; the text takes 24 characters, well within the buffer.
std::string isoAgo(double seconds) {
    const time_t t = time_t(wallNow() - seconds);
    struct tm g {};
    gmtime_r(&t, &g);
    char buf[40];
    strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &g);
    return buf;
}

// The stream is a temporary that closes at the end of its statement, so the whole text is in the
// file before the caller reads it.
void write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Sets the access and modification times together. Call it after write(), which would make the
// file fresh again. A failed assertion leaves only this helper; the test goes on.
void touchAgo(const std::string& path, double seconds) {
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(wallNow() - seconds);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Ends with a line break so that calls can be joined into one transcript. The last three braces
// close usage, message and the line's own object.
std::string usageLine(double ago, int input) {
    return R"({"timestamp":")" + isoAgo(ago) + R"(","message":{"usage":{"input_tokens":)" + std::to_string(input) + "}}}\n";
}

// A minimal credits value: Base64 of one entry named availableCreditsSentinelKey holding `credits`.
std::string creditsValue(int credits) {
    auto b64 = [](const std::string& in) {
        static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string out;
        size_t i = 0;
        // Written as i + 2 < size because size - 2 would wrap around to a huge number for inputs
        // shorter than two bytes.
        for (; i + 2 < in.size(); i += 3) {
            unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
            out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], a[v & 63]};
        }
        if (in.size() - i == 1) out += {a[(unsigned char)in[i] >> 2], a[((unsigned char)in[i] & 3) << 4], '=', '='};
        // Two bytes left over give three digits and one "=". For 42 credits the bytes are 8 and
        // 42, which split into the six-bit values 2, 2 and 40: "CCo=".
        if (in.size() - i == 2) {
            unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
            out += {a[v >> 18], a[(v >> 12) & 63], a[(v >> 6) & 63], '='};
        }
        return out;
    };
    // A length-delimited Protobuf field: the tag is the field number shifted by three with wire
    // type 2, so field 1 gives the byte 10. The length takes a single byte, which holds only below
    // 128; the longest piece here, the entry, is 37 bytes.
    auto len = [](int field, const std::string& bytes) { return std::string(1, char(field << 3 | 2)) + char(bytes.size()) + bytes; };
    // Field 1 as a varint, with tag byte 8. From 128 on, the top bit would announce a further
    // byte.
    std::string value = std::string(1, char(1 << 3)) + char(credits);  // credits < 128
    // The number is Base64 text inside the entry, and the whole is encoded once more, so a reader
    // has to decode twice.
    std::string entry = len(1, "availableCreditsSentinelKey") + len(2, len(3, b64(value)));
    return b64(len(1, entry));
}

// The value is pasted into the SQL text, so it must not hold a single quote; Base64 never does.
void makeStore(const std::string& path, const std::string& value, bool wal = false) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // WAL mode is recorded in the database file, so connections opened later use it as well.
    if (wal) sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB);", nullptr, nullptr, nullptr);
    const std::string sql = "INSERT INTO ItemTable VALUES ('antigravityUnifiedStateSync.modelCredits', '" + value + "');";
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

struct UsageHome : ::testing::Test {
    TempDir home{"vorn-usage"};
    UsageSources sources;
    UsageHome() {
        sources.home = home.path();
        sources.applicationsFolder = home.path() + "/Applications";
        sources.securityTool = home.path() + "/security";
        // Kept short so that the time-out cases finish quickly; the slow keychain tool below
        // sleeps for 6 seconds against this 1.
        sources.keychainTimeout = 1;
        sources.requestTimeout = 1;
    }
    // A keychain tool that prints `out` and exits with `code` (after `sleep` seconds).
    void fakeSecurity(const std::string& out, int code, double sleep = 0) {
        // The output stands between single quotes in the script, so it must not contain one.
        // printf adds no line break of its own, so a case that wants one has to include it.
        write(sources.securityTool, "#!/bin/sh\n" + (sleep > 0 ? "sleep " + std::to_string(sleep) + "\n" : std::string()) +
                                        "printf '%s' '" + out + "'\nexit " + std::to_string(code) + "\n");
        ::chmod(sources.securityTool.c_str(), 0755);
    }
};

TEST_F(UsageHome, ClaudeLocalReadsTheWeeksTranscripts) {
    using UsageReaders::claudeLocalStatus;
    EXPECT_EQ(claudeLocalStatus(sources, wallNow(), std::nullopt, std::nullopt, std::nullopt).reason,
              "no Claude Code transcripts at ~/.claude/projects");
    const std::string fresh = home / ".claude/projects/-work-app/a.jsonl";
    const std::string stale = home / ".claude/projects/-work-app/.hidden/b.jsonl";
    const std::string other = home / ".claude/projects/-work-app/c.txt";
    // Each amount is different, so a wrong total tells which entry slipped in: 99999 the old line,
    // 5000 the file with the old modification time, 7 the file that is not .jsonl.
    write(fresh, usageLine(60, 1000) + usageLine(8 * 86400, 99999));
    write(stale, usageLine(60, 5000));
    write(other, usageLine(60, 7));
    // Eight days is 691200 seconds, past the seven-day limit of 604800. The line inside is only a
    // minute old, so the file's own time is what excludes it.
    touchAgo(stale, 8 * 86400);
    auto s = claudeLocalStatus(sources, wallNow(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(s.detected) << s.reason.value_or("");
    EXPECT_EQ(s.windows[0].used, 1000) << "the 8-day-old file is passed over, the old line ignored";
    EXPECT_EQ(s.note, "1 transcripts \u00b7 local estimate, not plan %");
    // With the last recent file aged too, transcripts exist but none count, which has its own
    // reason, distinct from having no folder.
    touchAgo(fresh, 8 * 86400);
    EXPECT_EQ(claudeLocalStatus(sources, wallNow(), std::nullopt, std::nullopt, std::nullopt).reason,
              "no transcripts touched in the last 7 days");
}

// With CLAUDE_CONFIG_DIR set the agent keeps its transcripts there, not in ~/.claude.
TEST_F(UsageHome, ClaudeLocalFollowsTheAgentsConfigFolder) {
    using UsageReaders::claudeLocalStatus;
    // Both folders hold a recent transcript; a result of 40 shows that only the configured one was
    // read, since adding them would give 1040.
    write(home / ".claude/projects/-work-app/a.jsonl", usageLine(60, 1000));
    write(home / "agent-config/projects/-work-app/b.jsonl", usageLine(60, 40));
    sources.claudeConfig = home / "agent-config";
    auto s = claudeLocalStatus(sources, wallNow(), std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(s.detected) << s.reason.value_or("");
    EXPECT_EQ(s.windows[0].used, 40);
    // A configured folder without transcripts is reported as such; there is no falling back to
    // ~/.claude, which still holds some.
    sources.claudeConfig = home / "elsewhere";
    EXPECT_EQ(claudeLocalStatus(sources, wallNow(), std::nullopt, std::nullopt, std::nullopt).reason,
              "no Claude Code transcripts at " + (home / "elsewhere/projects"));
    test::ScopedEnv config("CLAUDE_CONFIG_DIR", home / "agent-config");
    EXPECT_EQ(UsageSources::standard().claudeFolder(), home / "agent-config");
}

TEST_F(UsageHome, GrokReadsDraneRecords) {
    EXPECT_EQ(UsageReaders::grokStatus(sources, wallNow()).reason, "no drane session records found");
    // A session folder without a record file must neither fail the read nor count as a turn.
    std::filesystem::create_directories(home / ".drane/sessions/empty");
    write(home / ".drane/sessions/s1/record.jsonl",
          R"({"type":"turn_complete","provider":"xai","ts":")" + isoAgo(60) + R"(","cost_usd":0.5,"model":"grok-4"})" "\n");
    auto s = UsageReaders::grokStatus(sources, wallNow());
    ASSERT_TRUE(s.detected);
    // Here the window holds dollars, not tokens. One half is exact in binary, so plain equality
    // works.
    EXPECT_EQ(s.windows[0].used, 0.5);
    EXPECT_EQ(s.note, "1 turns \u00b7 grok-4");
}

TEST_F(UsageHome, AntigravityStoreReadWhileWritten) {
    EXPECT_EQ(UsageReaders::agyStatus(sources, wallNow()).reason, "Antigravity IDE not installed");
    // An empty application folder is enough to turn "not installed" into "no state yet".
    std::filesystem::create_directories(home / "Applications/Antigravity IDE.app");
    EXPECT_EQ(UsageReaders::agyStatus(sources, wallNow()).reason, "Antigravity installed but has written no state yet");
    // Both folders: the "Antigravity IDE" store wins; a path with blanks goes through the URI.
    const std::string ide = home / "Library/Application Support/Antigravity IDE/User/globalStorage/state.vscdb";
    const std::string plain = home / "Library/Application Support/Antigravity/User/globalStorage/state.vscdb";
    // The two stores hold different credits, so the 42 expected below proves which one was chosen.
    makeStore(plain, creditsValue(7));
    makeStore(ide, creditsValue(42), true);
    // A second connection holds a write transaction open in WAL mode while the reader reads.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(ide.c_str(), &writer), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once. In WAL mode a reader can still read the last
    // committed state, so the open transaction must not make the store look busy.
    sqlite3_exec(writer, "BEGIN IMMEDIATE; INSERT INTO ItemTable VALUES ('other', 'x');", nullptr, nullptr, nullptr);
    auto s = UsageReaders::agyStatus(sources, wallNow());
    sqlite3_exec(writer, "COMMIT;", nullptr, nullptr, nullptr);
    // Closed before the file is removed below, so that no connection is left holding the old
    // store.
    sqlite3_close(writer);
    ASSERT_TRUE(s.detected) << s.reason.value_or("");
    EXPECT_EQ(s.windows[0].used, 42);
    EXPECT_NE(s.note->find("just now"), std::string::npos);
    // A store without the key.
    std::filesystem::remove(ide);
    // The store is made with its row and then emptied, which leaves a valid table that lacks the
    // key.
    makeStore(ide, "");
    sqlite3* db = nullptr;
    sqlite3_open(ide.c_str(), &db);
    sqlite3_exec(db, "DELETE FROM ItemTable;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    EXPECT_EQ(UsageReaders::agyStatus(sources, wallNow()).reason, "no modelCredits in Antigravity's state store");
    // A store whose path holds "?" and "#": still found and read.
    sources.home = home / "odd?name#1";
    // In an SQLite URI "?" starts the query and "#" the fragment, so unescaped they would cut the
    // path short. This store also lies under .config, another place that is searched.
    makeStore(sources.home + "/.config/Antigravity/User/globalStorage/state.vscdb", creditsValue(9));
    // at() throws on an empty list, where [] would read past its end.
    EXPECT_EQ(UsageReaders::agyStatus(sources, wallNow()).windows.at(0).used, 9);
}

TEST_F(UsageHome, KeychainToolExits) {
    struct Case {
        std::string out;
        int code;
        double sleep;
        const char* failure;  // empty: the token "tok"
    };
    // The first case ends in a line break that must be stripped from the token. The last tool
    // would succeed, but only after the wait has run out.
    const Case cases[] = {
        {"tok\n", 0, 0, ""},
        {"", 44, 0, "no Claude Code credential in the Keychain"},
        {"", 36, 0, "Keychain refused without a prompt (locked?)"},
        {"", 9, 0, "Keychain read failed (security exit 9)"},
        {"tok", 0, 6, "Keychain read timed out"},
    };
    for (const auto& c : cases) {
        fakeSecurity(c.out, c.code, c.sleep);
        // A new reader for each case, since a token cached by the first would hide the failures
        // after it.
        ClaudeLiveReader reader(sources);
        auto token = reader.token();
        if (*c.failure) {
            ASSERT_FALSE(token) << c.code;
            EXPECT_EQ(token.error(), c.failure);
            EXPECT_FALSE(reader.hasCachedToken());
        } else {
            ASSERT_TRUE(token) << token.error();
            EXPECT_EQ(*token, "tok");
            EXPECT_TRUE(reader.hasCachedToken());
        }
    }
    // A tool that cannot be started gets its own message, apart from one that runs and exits with
    // an error.
    sources.securityTool = home / "missing-tool";
    EXPECT_EQ(ClaudeLiveReader(sources).token().error(), "could not run " + sources.securityTool);
}

TEST_F(UsageHome, LiveEndpointAnswers) {
    LoopbackHTTPServer server;
    sources.liveEndpoint = server.url("/api/oauth/usage");
    // The keychain may return a JSON document, from which the access token is taken; further down
    // it returns a bare token, and both forms must work.
    fakeSecurity("{\"claudeAiOauth\":{\"accessToken\":\"first\"}}", 0);
    ClaudeLiveReader reader(sources);

    server.script({200, R"({"limits":[{"kind":"session","percent":37}]})"});
    auto limits = reader.liveWindows();
    ASSERT_EQ(limits.windows.size(), 1u);
    EXPECT_EQ(limits.note, "live from Anthropic \u00b7 real plan limits");
    auto seen = server.requests().back();
    EXPECT_EQ(seen.path, "/api/oauth/usage");
    EXPECT_EQ(seen.headers["authorization"], "Bearer first");
    EXPECT_EQ(seen.headers["anthropic-beta"], "oauth-2025-04-20");
    EXPECT_EQ(seen.headers["user-agent"], "claude-cli/2.1");

    // An older-looking shape without a limits list: the window's name is derived from the key
    // five_hour.
    server.script({200, R"({"five_hour":{"utilization":5}})"});
    EXPECT_EQ(reader.liveWindows().windows.at(0).name, "5H");

    // 401, then a new token from the keychain: the second answer counts.
    server.script({401, ""});
    server.script({200, R"({"seven_day":{"utilization":9}})"});
    // The reader still holds "first", so the first request is sent with it and gets the 401. Only
    // then is the keychain read again, and the retry carries "second".
    fakeSecurity("second", 0);
    auto renewed = reader.liveWindows();
    ASSERT_EQ(renewed.windows.size(), 1u) << renewed.note;
    EXPECT_EQ(server.requests().back().headers["authorization"], "Bearer second");
    EXPECT_TRUE(reader.hasCachedToken());

    // 401 with the same token again: rejected, nothing cached.
    server.script({401, ""});
    // The keychain still holds the token just refused, so one scripted reply is enough: trying it
    // again could not help.
    auto rejected = reader.liveWindows();
    EXPECT_TRUE(rejected.windows.empty());
    EXPECT_EQ(rejected.note, "token rejected (401) \u2014 run `claude` once to refresh it");
    EXPECT_FALSE(reader.hasCachedToken());

    // The cache is empty after the rejection, so this call starts by reading the keychain again.
    server.script({500, "oops"});
    EXPECT_EQ(reader.liveWindows().note, "usage endpoint returned 500");
    server.script({200, "not json"});
    EXPECT_EQ(reader.liveWindows().note, "unreadable response");
    // A reply slower than the wait: the request gives up with its own time-out.
    server.script({200, "", 0, true});
    auto slow = reader.liveWindows();
    EXPECT_TRUE(slow.windows.empty());
    EXPECT_FALSE(slow.note.empty());
}

TEST_F(UsageHome, CollectionDisabledAndLiveFallback) {
    ClaudeLiveReader live(sources);
    AIUsageService::Settings all;
    // Disabled providers still appear in the list with a reason, but add nothing to the headline.
    all.disabled = {"claude", "agy", "grok"};
    auto off = AIUsageMeters::collect(sources, all, live, wallNow());
    ASSERT_EQ(off.statuses.size(), 3u);
    for (const auto& s : off.statuses) EXPECT_EQ(s.reason, "disabled in vorn.toml");
    EXPECT_EQ(off.headline(), std::nullopt);

    write(home / ".claude/projects/p/a.jsonl", usageLine(60, 1500));
    AIUsageService::Settings liveOn;
    liveOn.liveEnabled = true;
    // Exit 44 makes the live read fail for want of a credential, so the local estimate steps in
    // and its note starts with the live failure.
    fakeSecurity("", 44);
    auto fallback = AIUsageMeters::collect(sources, liveOn, live, wallNow());
    const auto* claude = fallback.status(AIUsage::Provider::claude);
    ASSERT_TRUE(claude && claude->detected);
    EXPECT_EQ(claude->note, "live unavailable: no Claude Code credential in the Keychain \u00b7 1 transcripts \u00b7 local estimate, not plan %");
    EXPECT_EQ(fallback.headline(), "AI 1.0x") << "one active hour: the five hours are their own baseline";
}

TEST_F(UsageHome, ServiceHandsSnapshotsToTheMainLoopAndRestartsItsCycle) {
    auto clock = std::make_shared<ManualClock>(100.0);
    RunLoop loop(clock);
    write(home / ".drane/sessions/s/record.jsonl",
          R"({"type":"turn_complete","provider":"xai","ts":")" + isoAgo(60) + R"(","cost_usd":1.25})" "\n");
    auto meters = std::make_shared<AIUsageMeters>(loop, sources);
    int updates = 0;
    meters->onUpdate = [&] { ++updates; };
    EXPECT_EQ(meters->snapshot().headline(), std::nullopt);
    meters->start();
    meters->start();  // a second start replaces the cycle
    // The order matters: first the background work finishes, then draining the loop delivers its
    // snapshots. Without the drain the snapshot would still be empty.
    meters->waitIdle();
    loop.drain();
    // Each start collects once, so two updates arrive although only the second cycle goes on.
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(meters->snapshot().headline(), "GROK $1.25");
    // Moves the manual clock from 100 to 400, one cycle of 300 seconds. The first drain fires the
    // timer, the wait lets the collection finish, and the second drain delivers it.
    clock->set(100 + 300);
    loop.drain();
    meters->waitIdle();
    loop.drain();
    EXPECT_EQ(updates, 3) << "one timer fires, not two";
    // The service goes before the loop does; the last drain shows that whatever is still queued
    // copes with its absence.
    meters.reset();
    loop.drain();
}

}  // namespace
}  // namespace vorn::test
