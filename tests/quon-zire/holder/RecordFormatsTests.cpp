// The small text formats of a session's files: boot id, log time, viewer labels.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "quon-zire/common/BootId.h"
#include "quon-zire/holder/SignalsLog.h"
#include "quon-zire/holder/Viewer.h"
#include "support/TestSupport.h"

namespace quon {
namespace {

TEST(BootId, SecondsAndSixDigitMicroseconds) {
    EXPECT_EQ(format_boot_id(1700000000, 42), "boottime:1700000000.000042");
    EXPECT_EQ(format_boot_id(5, 999999), "boottime:5.999999");
    EXPECT_EQ(boot_seconds_from_proc_stat("cpu 1 2\nbtime 1734150000\nprocesses 9\n"), 1734150000);
    EXPECT_EQ(boot_seconds_from_proc_stat("cpu 1 2\n"), std::nullopt);
    EXPECT_EQ(boot_seconds_from_proc_stat("btime x1\n"), std::nullopt);
    EXPECT_EQ(current_boot_id().rfind("boottime:", 0), 0u);
    EXPECT_EQ(current_boot_id(), current_boot_id());  // stable within a boot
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
    EXPECT_EQ(first.size(), 12u + 1 + 4);
    EXPECT_EQ(first.substr(12), " bell");
    EXPECT_EQ(second.substr(12), " exited 0");
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    log_signal(dir / "missing/x.log", "ignored");  // a failure is silent
}

TEST(Viewer, LabelsAndActors) {
    Viewer viewer(-1, 3);
    EXPECT_EQ(describe_viewer(viewer), "viewer 3");
    viewer.role = ViewerRole::driver;
    EXPECT_EQ(describe_viewer(viewer), "viewer 3 (driver)");
    viewer.actor = "app";
    EXPECT_EQ(describe_viewer(viewer), "viewer 3 (app, driver)");
    EXPECT_EQ(cut_characters("h\xC3\xA9llo", 2), "h\xC3\xA9");
    EXPECT_EQ(cut_characters(std::string(200, 'a'), kMaxActorLength), std::string(128, 'a'));
}

}  // namespace
}  // namespace quon
