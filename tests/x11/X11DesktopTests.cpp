// The desktop around the X11 desk: its settings manager (xsettingsd here) tells the desk whether to
// animate, and the server's screen saver sends the desk to rest and back.
#include <csignal>

#include "Platform/desk/NSDistributedNotificationCenter.h"
#include "x11/X11DeskFixture.h"
#include "support/FixtureTree.h"
#include "support/TestPaths.h"

namespace vorn::test {
namespace {

using X11DesktopSettings = X11DeskTest;

TEST_F(X11DesktopSettings, ReduceMotionFollowsTheSettingsManagerAsItChangesAndGoes) {
    ASSERT_TRUE(startDesk());
    EXPECT_FALSE(desk_->reduceMotion()) << "no settings manager: the default";

    // A settings manager that starts after the desk, saying animations are off.
    FixtureTree t;
    t.write("xsettingsd.conf", "Gtk/EnableAnimations 0\n");
    XProcess* manager = run({"xsettingsd", "-c", t.root() + "/xsettingsd.conf"});
    ASSERT_TRUE(manager->ok()) << "xsettingsd (scripts/setup installs it)";
    EXPECT_TRUE(within(10, [&] { return desk_->reduceMotion(); }));

    // The user turns them on again: the manager rereads its file on a hang-up and rewrites the property.
    t.write("xsettingsd.conf", "Gtk/EnableAnimations 1\n");
    manager->signal(SIGHUP);
    EXPECT_TRUE(within(10, [&] { return !desk_->reduceMotion(); }));
    t.write("xsettingsd.conf", "Gtk/EnableAnimations 0\n");
    manager->signal(SIGHUP);
    EXPECT_TRUE(within(10, [&] { return desk_->reduceMotion(); }));

    // The manager goes: nobody says anything, so the default holds again.
    manager->end();
    EXPECT_TRUE(within(10, [&] { return !desk_->reduceMotion(); }));
}

using X11ScreenSaver = X11DeskTest;

TEST_F(X11ScreenSaver, TheSaverComingOnAndGoingOffReachesTheDeskAsItsNotices) {
    ASSERT_TRUE(startDesk());
    std::mutex mutex;
    std::vector<std::string> heard;
    auto listen = [&](const char* name) {
        return desk_->distributedCenter().observe(name, [&, name](const Notification&) {
            std::lock_guard lock(mutex);
            heard.push_back(name);
        });
    };
    auto started = listen(kScreensaverDidStart), stopped = listen(kScreensaverDidStop);
    auto seen = [&] {
        std::lock_guard lock(mutex);
        return heard;
    };
    auto xset = [&](const std::string& how) {
        XProcess* p = run({"xset", "s", how});
        return within(10, [&] { return !p->running(); }) && p->exitCode() == 0;
    };
    ASSERT_TRUE(xset("activate")) << "xset (scripts/setup installs x11-xserver-utils)";
    EXPECT_TRUE(within(10, [&] { return seen() == std::vector<std::string>{kScreensaverDidStart}; }));
    ASSERT_TRUE(xset("reset"));
    EXPECT_TRUE(within(10, [&] { return seen() == std::vector<std::string>{kScreensaverDidStart, kScreensaverDidStop}; }));
    // A reset while the saver is off changes nothing, so it says nothing.
    ASSERT_TRUE(xset("reset"));
    ASSERT_TRUE(xset("activate"));
    EXPECT_TRUE(within(10, [&] { return seen().size() == 3; }));
    EXPECT_EQ(seen().back(), kScreensaverDidStart);
    ASSERT_TRUE(xset("reset"));
}

}  // namespace
}  // namespace vorn::test
