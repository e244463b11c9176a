/*
 * Checks the record a holder keeps of its session: the state word and members built from the
 * holder's state, and how the text reaches the disk. A rewrite goes through a temporary file
 * beside the record, so most tests put something at that temporary path first and then look at the
 * record, the reported problem and the neighbouring files. One test forks a child to run out of
 * descriptors, because that would disturb the other tests in this process.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include <nlohmann/json.hpp>

#include "quon-zire/holder/SessionRecord.h"
#include "support/TestSupport.h"

namespace quon {
namespace {

TEST(SessionRecord, TerminalStateWords) {
    // Each step adds to the same state, which shows the order of precedence: an exit outranks
    // attention, and attention outranks recent output.
    HolderState state;
    auto now = std::chrono::steady_clock::now();
    EXPECT_EQ(terminal_state_word(state, now), "idle");  // no output yet
    // Output counts as recent for less than 1500 ms, so 1499 is working and 1500 is idle. Passing
    // the time in makes this edge exact.
    state.last_output_instant = now - std::chrono::milliseconds(1499);
    EXPECT_EQ(terminal_state_word(state, now), "working");
    state.last_output_instant = now - std::chrono::milliseconds(1500);
    EXPECT_EQ(terminal_state_word(state, now), "idle");
    state.attention = true;
    EXPECT_EQ(terminal_state_word(state, now), "waiting");
    state.exit = 0;
    EXPECT_EQ(terminal_state_word(state, now), "exited");
}

TEST(SessionRecord, TerminalRecordMembers) {
    HolderState state;
    state.id = "ab";
    state.crew = "CREW";
    state.cwd = "/w";
    state.command = {"vim", "x"};
    state.child = 77;
    state.bytes_per_sec = 10.9;
    state.signals = {9, 99};
    state.boot_id = "boottime:1.000000";
    state.created_at = 1700000000.25;
    auto record = status_snapshot(state);
    std::vector<std::string> keys;
    for (const auto& [key, value] : record.items()) keys.push_back(key);
    // The full list also proves what is absent: exit_code and recovered_from appear only once they
    // are set, as further down.
    EXPECT_EQ(keys, (std::vector<std::string>{"boot_id", "bytes_per_sec", "cols", "command", "created_at", "crew",
                                              "cwd", "holder", "holder_pid", "id", "lane", "last_seen", "pid", "rows",
                                              "schema", "signals", "state", "viewer_actors", "viewers",
                                              "viewers_read_only"}));
    // The rate is cut to a whole number, not rounded: 10.9 gives 10.
    EXPECT_EQ(record["bytes_per_sec"], 10);
    EXPECT_EQ(record["pid"], 77);
    EXPECT_EQ(record["lane"], "raw");
    EXPECT_TRUE(record["created_at"].is_number_float());
    state.exit = 137;
    state.recovered_from = "0a";
    record = status_snapshot(state);
    EXPECT_EQ(record["exit_code"], 137);
    EXPECT_EQ(record["recovered_from"], "0a");
    EXPECT_EQ(record["state"], "exited");
    std::string text = record_text(record);
    EXPECT_EQ(text.find(' ') == std::string::npos || text.find("\"cwd\":\"/w\"") != std::string::npos, true);
    EXPECT_NE(text.back(), '\n');
}

// Gives an empty string for a file that cannot be opened, so a missing file and an empty one look
// alike here.
std::string file_text(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SessionRecord, WhatIsPlantedAtTheTemporaryIsRemovedNeverFollowedOrOverwritten) {
    struct Case {
        const char* name;
        // Puts an obstacle at the temporary path; the link cases point it at the other file.
        std::function<void(const std::string& tmp, const std::string& other)> plant;
        bool written;
    };
    const Case cases[] = {
        {"symbolic link", [](const std::string& tmp, const std::string& other) { ::symlink(other.c_str(), tmp.c_str()); },
         true},
        {"hard link", [](const std::string& tmp, const std::string& other) { ::link(other.c_str(), tmp.c_str()); },
         true},
        {"empty directory", [](const std::string& tmp, const std::string&) { ::mkdir(tmp.c_str(), 0700); }, true},
        {"FIFO", [](const std::string& tmp, const std::string&) { ::mkfifo(tmp.c_str(), 0600); }, true},
        {"directory with a file in it",
         [](const std::string& tmp, const std::string&) {
             ::mkdir(tmp.c_str(), 0700);
             // A directory that holds something cannot be removed by a plain rmdir, so this
             // obstacle stays and the write has to fail.
             std::ofstream(tmp + "/keep") << "x";
         },
         false},
        {"stale regular file", [](const std::string& tmp, const std::string&) { std::ofstream(tmp) << "old text"; },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vorn::test::TempDir dir{"qzr"};
        auto paths = session_paths(dir.path(), "ab");
        ASSERT_TRUE(paths);
        const std::string other = dir / "someone-elses-file";
        std::ofstream(other) << "precious";
        c.plant(paths->record_tmp, other);
        auto outcome = write_session_record(*paths, R"({"id":"ab"})");
        EXPECT_EQ(outcome.written, c.written);
        // Both kinds of link lead to this file. Opening the temporary through one of them and
        // truncating it would have destroyed the text.
        EXPECT_EQ(file_text(other), "precious");
        if (c.written) {
            EXPECT_EQ(file_text(paths->record), R"({"id":"ab"})");
            struct stat st{};
            ASSERT_EQ(::stat(paths->record.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            // Whatever had to go first is said; an ordinary leftover of our own is simply reused.
            EXPECT_EQ(outcome.problem.empty(), std::string(c.name) == "stale regular file") << outcome.problem;
        } else {
            EXPECT_NE(outcome.problem.find(paths->record_tmp), std::string::npos) << outcome.problem;
            // A failed write must not leave a partial record behind.
            EXPECT_EQ(::access(paths->record.c_str(), F_OK), -1);
        }
    }
}

TEST(SessionRecord, OutOfDescriptorsTheRewriteFailsAndSaysWhyWithoutTouchingTheTemporary) {
    vorn::test::TempDir dir{"qzr"};
    auto paths = session_paths(dir.path(), "ab");
    ASSERT_TRUE(paths);
    std::ofstream(paths->record_tmp) << "left by a rewrite cut short";
    // In a child, whose descriptors can all be used up without harm to the tests.
    int report[2];
    // The pipe has to exist before the descriptors run out, as it is the child's only way to
    // report.
    ASSERT_EQ(::pipe(report), 0);
    pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        rlimit none{0, 0};
        ::getrlimit(RLIMIT_NOFILE, &none);
        // The limit is one above the highest number allowed, so the pipe's write end stays within
        // it and few numbers are left to use up.
        none.rlim_cur = static_cast<rlim_t>(report[1] + 1);
        ::setrlimit(RLIMIT_NOFILE, &none);
        // Takes every free number below the limit, after which any further open fails with EMFILE.
        while (::open("/dev/null", O_RDONLY) >= 0) {
        }
        auto outcome = write_session_record(*paths, R"({"id":"ab"})");
        std::string said = (outcome.written ? "written " : "not written ") + outcome.problem;
        [[maybe_unused]] ssize_t n = ::write(report[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string said;
    char chunk[512];
    // The read returns 0 only when every write end is closed. The parent has closed its own above;
    // had it not, this loop would never end.
    for (ssize_t n; (n = ::read(report[0], chunk, sizeof chunk)) > 0;) said.append(chunk, static_cast<std::size_t>(n));
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(said, "not written cannot create " + paths->record_tmp + " (Too many open files)");
    // Running out of descriptors says nothing about what lies at the path, so the leftover is not
    // treated as an obstacle and removed.
    EXPECT_EQ(file_text(paths->record_tmp), "left by a rewrite cut short");
}

TEST(SessionRecord, StaleTemporariesAreRemovedAtStartButNotAnotherHoldersFreshOne) {
    vorn::test::TempDir dir{"qzr"};
    auto paths = session_paths(dir.path(), "ab");
    ASSERT_TRUE(paths);
    // The session's own temporary is removed although it is fresh, unlike those with other ids.
    std::ofstream(paths->record_tmp) << "";
    const std::string old_empty = dir / "cd.json.tmp", fresh_empty = dir / "ef.json.tmp", old_full = dir / "12.json.tmp";
    std::ofstream(old_empty) << "";
    std::ofstream(fresh_empty) << "";
    std::ofstream(old_full) << R"({"id":"12"})";
    // Access and modification time, both far in the past; the third file keeps its present time.
    struct timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, old_empty.c_str(), long_ago, 0);
    ::utimensat(AT_FDCWD, old_full.c_str(), long_ago, 0);
    remove_stale_record_temporaries(*paths, dir.path());
    EXPECT_EQ(::access(paths->record_tmp.c_str(), F_OK), -1);
    EXPECT_EQ(::access(old_empty.c_str(), F_OK), -1);
    // A fresh empty file may belong to a holder that has just created it and not yet written its
    // text.
    EXPECT_EQ(::access(fresh_empty.c_str(), F_OK), 0);
    // Age alone is not enough: an old temporary of another session stays if it has content.
    EXPECT_EQ(::access(old_full.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace quon
