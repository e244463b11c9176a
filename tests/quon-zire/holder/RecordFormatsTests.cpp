// The small text formats of a session's files: boot id, log time, viewer labels.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <fstream>
#include <string>
#include <vector>

#include "quon-zire/common/BootId.h"
#include "quon-zire/holder/SignalsLog.h"
#include "quon-zire/holder/Viewer.h"
#include "support/TestSupport.h"

namespace quon {
namespace {

TEST(BootId, TheKernelsBootIdentity) {
    const std::string uuid = "797ae98c-d3a2-46a6-9a1d-3870a967cbe4";
    // White space around the identity is dropped, and anything but the exact lower-case 8-4-4-4-12
    // form gives an empty string. The last case ends in a NUL and is still 36 bytes long, so a
    // check of the length alone would let it through.
    struct Case {
        std::string text, id;
    } cases[] = {
        {uuid + "\n", uuid},
        {"  " + uuid + " \r\n", uuid},
        {"", ""},
        {"\n", ""},
        {"797AE98C-D3A2-46A6-9A1D-3870A967CBE4\n", ""},  // the kernel writes lower case only
        {"797ae98c-d3a2-46a6-9a1d-3870a967cbe\n", ""},
        {"797ae98cd-3a2-46a6-9a1d-3870a967cbe4\n", ""},
        {uuid + "0", ""},
        {std::string("797ae98c-d3a2-46a6-9a1d-3870a967cbe\0", 36), ""},
    };
    for (const auto& c : cases) EXPECT_EQ(boot_id_from_kernel(c.text), c.id) << c.text;
    // What a holder writes now: the kernel's identity of this boot, the same on every read.
    const std::string now = current_boot_id();
    EXPECT_EQ(now.size(), 36u);
    EXPECT_EQ(now, current_boot_id());
    EXPECT_EQ(current_boot().id, now);
}

TEST(BootId, TheBootTimeOlderHoldersWrote) {
    // The microseconds are padded to six digits: 42 becomes 000042. Unpadded, it would read as a
    // larger fraction.
    EXPECT_EQ(format_boot_id(1700000000, 42), "boottime:1700000000.000042");
    EXPECT_EQ(format_boot_id(5, 999999), "boottime:5.999999");
    EXPECT_EQ(boot_seconds_from_proc_stat("cpu 1 2\nbtime 1734150000\nprocesses 9\n"), 1734150000);
    // A missing or unreadable btime is reported as no value, which cannot be confused with a time
    // of 0.
    EXPECT_EQ(boot_seconds_from_proc_stat("cpu 1 2\n"), std::nullopt);
    EXPECT_EQ(boot_seconds_from_proc_stat("btime x1\n"), std::nullopt);
    // rfind with position 0 looks only at the start, so this tests for the prefix.
    EXPECT_EQ(current_boot().boot_time.rfind("boottime:", 0), 0u);
}

TEST(BootId, ARecordsMarkAgainstTheRunningBoot) {
    const std::string id = "797ae98c-d3a2-46a6-9a1d-3870a967cbe4", other = "0b0b0b0b-0000-4000-8000-000000000000";
    const CurrentBoot boot{id, "boottime:100.000000"};
    // The form of the mark decides what it is compared with: a "boottime:" mark with the boot
    // time, other text with the identity. If the mark or the side it needs is empty the answer is
    // unknown, not other, since nothing was compared.
    struct Case {
        std::string mark;
        CurrentBoot boot;
        BootMatch match;
    } cases[] = {
        {id, boot, BootMatch::same},
        {other, boot, BootMatch::other},
        {"", boot, BootMatch::unknown},
        {id, {"", "boottime:100.000000"}, BootMatch::unknown},
        // Older holders' marks are compared with the boot time, never with the kernel's identity.
        {"boottime:100.000000", boot, BootMatch::same},
        {"boottime:48.000000", boot, BootMatch::other},
        {"boottime:100.000000", {id, ""}, BootMatch::unknown},
        {"something else", boot, BootMatch::other},
    };
    for (const auto& c : cases) EXPECT_EQ(match_boot(c.mark, c.boot), c.match) << c.mark;
}

TEST(SignalsLog, LinesBeginWithTheLocalTimeOfDay) {
    EXPECT_EQ(format_log_time(9, 5, 3, 7), "09:05:03.007");
    EXPECT_EQ(format_log_time(23, 59, 59, 999), "23:59:59.999");
    vorn::test::TempDir dir{"qzl"};
    std::string path = dir / "x.signals.log";
    log_signal(path, "bell");
    log_signal(path, "exited 0");
    std::ifstream in(path);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    // Twelve characters of time, a space, and the four of "bell".
    EXPECT_EQ(first.size(), 12u + 1 + 4);
    EXPECT_EQ(first.substr(12), " bell");
    EXPECT_EQ(second.substr(12), " exited 0");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read or write the log; the mask drops the file type bits from the mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The directory does not exist. There is nothing to assert: the call just has to return.
    log_signal(dir / "missing/x.log", "ignored");  // a failure is silent
}


std::vector<std::string> log_texts(const std::string& path) {
    std::vector<std::string> texts;
    std::ifstream in(path);
    // Cuts off the 12 characters of time and the space, which differ on each run. A line too short
    // to have text after them is kept whole.
    for (std::string line; std::getline(in, line);) texts.push_back(line.size() > 13 ? line.substr(13) : line);
    return texts;
}

TEST(SignalsLog, RotatesToOneOlderFileAtItsCap) {
    vorn::test::TempDir dir{"qzl"};
    const std::string path = dir / "x.signals.log";
    // Four lines make 176 bytes and a fifth would make 220. Twelve lines therefore fill three
    // files in turn: 100 to 103, 104 to 107, 108 to 111. The first group is gone at the end,
    // because only one older file is kept.
    constexpr std::size_t kCap = 200;
    // Each line is 13 + 30 + 1 bytes: four fit under the cap, the fifth starts a new file.
    for (int i = 0; i < 12; ++i) log_signal(path, "line " + std::to_string(100 + i) + std::string(22, '.'), kCap);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_LE(static_cast<std::size_t>(st.st_size), kCap);
    ASSERT_EQ(::stat((path + ".1").c_str(), &st), 0);
    EXPECT_LE(static_cast<std::size_t>(st.st_size), kCap);
    EXPECT_EQ(::stat((path + ".2").c_str(), &st), -1);
    // The newest lines are in the log, the ones just before them in .1, and nothing in between is lost.
    auto current = log_texts(path), older = log_texts(path + ".1");
    ASSERT_FALSE(current.empty());
    ASSERT_FALSE(older.empty());
    EXPECT_EQ(current.back().substr(0, 8), "line 111");
    EXPECT_EQ(std::stoi(older.back().substr(5, 3)) + 1, std::stoi(current.front().substr(5, 3)));
}

TEST(SignalsLog, RepeatedLinesAreCountedNotWritten) {
    vorn::test::TempDir dir{"qzl"};
    const std::string path = dir / "x.signals.log";
    SignalsLog log(path);
    // The first bell is written at once and the other 999 are only counted. The count comes out
    // when a different line arrives, ahead of that line, so the log stays in order.
    for (int i = 0; i < 1000; ++i) log.write("bell");
    log.write("viewer 2 attached; 1 now");
    log.write("bell");
    log.write("bell");
    // Writes a count that is still pending when no different line follows, and resets it without
    // forgetting which line is being repeated.
    log.flush_repeats();
    log.flush_repeats();  // nothing more to say
    log.write("bell");    // still the line before: counted again
    log.flush_repeats();
    EXPECT_EQ(log_texts(path), (std::vector<std::string>{"bell", "bell (999 more times)", "viewer 2 attached; 1 now",
                                                         "bell", "bell (1 more time)", "bell (1 more time)"}));
}

TEST(SignalsLog, AnEndedSessionsLogsGoAWeekAfterTheirLastLine) {
    vorn::test::TempDir dir{"qzl"};
    constexpr int kDay = 24 * 3600;
    struct Case {
        std::string id;
        std::vector<std::pair<std::string, int>> files;  // file name after the id, and its age in days
        bool removed;
    };
    // Logs go only when the newest of them is old enough, the id is hexadecimal, and no record or
    // socket is left beside them. In d4 the 6-day-old log also saves the 30-day-old one. In f6 the
    // name ".signals.log.2" is not one of the log names, so the file stays.
    const std::vector<Case> cases = {
        {"a1", {{".signals.log", 8}, {".signals.log.1", 9}}, true},
        {"b2", {{".signals.log", 8}, {".json", 8}}, false},              // a lost session still offered
        {"c3", {{".signals.log", 8}, {".sock", 8}}, false},              // a holder still listening
        {"d4", {{".signals.log", 6}, {".signals.log.1", 30}}, false},    // its last line is recent
        {"e5", {{".signals.log.1", 8}}, true},
        {"not-a-session", {{".signals.log", 8}}, false},
        {"f6", {{".signals.log.2", 8}}, false},
    };
    for (const auto& c : cases) {
        for (const auto& [suffix, days] : c.files) {
            const std::string path = dir / (c.id + suffix);
            // The temporary stream closes at the end of this statement. The text is then on file
            // before the time is set back; a later write would make the file new again.
            std::ofstream(path) << "12:00:00.000 exited 0\n";
            struct timespec times[2];
            ::clock_gettime(CLOCK_REALTIME, &times[0]);
            times[0].tv_sec -= days * kDay;
            // utimensat takes the access time first and the modification time second; both get the
            // same age.
            times[1] = times[0];
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        }
    }
    // All the cases lie in one directory and are swept by a single call, so each session must be
    // judged by its own files only.
    remove_ended_session_logs(dir.path());
    for (const auto& c : cases) {
        for (const auto& [suffix, days] : c.files) {
            // Even where a case is removed, only its log files may go.
            bool is_log = suffix.starts_with(".signals");
            EXPECT_EQ(::access((dir / (c.id + suffix)).c_str(), F_OK) != 0, c.removed && is_log) << c.id << suffix;
        }
    }
}

TEST(Viewer, LabelsAndActors) {
    Viewer viewer(-1, 3);
    EXPECT_EQ(describe_viewer(viewer), "viewer 3");
    viewer.role = ViewerRole::driver;
    EXPECT_EQ(describe_viewer(viewer), "viewer 3 (driver)");
    viewer.actor = "app";
    EXPECT_EQ(describe_viewer(viewer), "viewer 3 (app, driver)");
    // The accented letter takes two bytes in UTF-8, so two characters are three bytes here.
    // Cutting by bytes would leave half a letter.
    EXPECT_EQ(cut_characters("h\xC3\xA9llo", 2), "h\xC3\xA9");
    EXPECT_EQ(cut_characters(std::string(200, 'a'), kMaxActorLength), std::string(128, 'a'));
}

}  // namespace
}  // namespace quon
