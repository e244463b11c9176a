// Snap mode through a stand-in desktop-reading tool that keeps each setting in a file: the values
// from before the first switch-on are the ones switching off restores, a missing tool answers "?",
// a hung tool costs one bounded wait per setting, and every setting the tool did not change is
// reported with the reason.
#include <gtest/gtest.h>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/UserDefaults.h"
#include "Vorn/desk/KespDoor.h"
#include "Vorn/desk/SnapSwitch.h"
#include "Vorn/base/Log.h"
#include "tests/support/TestSupport.h"

namespace vorn::test {
namespace {

struct SnapSwitchTest : ::testing::Test {
    TempDir home{"vorn-snap"};
    ScopedEnv env{"HOME", home.path()};
    ScopedEnv tool{"VORN_KESP", home / "kesp"};

    // The standard defaults are shared by the whole process; before-values recorded by one test
    // would otherwise change what the next one restores.
    SnapSwitchTest() {
        UserDefaults::resetStandard();
        Log::resetForTesting();
    }
    // The time limits are static, so the 0.2 s that the hung-tool test sets would stay in force
    // for later tests if they were not put back.
    ~SnapSwitchTest() override {
        KespDoor::runTimeout = 10.0;
        KespDoor::buildTimeout = 60.0;
        UserDefaults::resetStandard();
        Log::resetForTesting();
    }
    // A tool that answers the setting's stored value as "before" and stores the new one.
    void installTool(const std::string& extra = "") {
        // The script reads its verb from `$2`, the setting's id from `$3` and the new value from
        // `$5`. `extra` runs before everything else, so a snippet that exits or sleeps replaces
        // the normal answer. A setting with no file yet reports `factory` as its earlier value.
        const std::string script = "#!/bin/sh\n" + extra +
                                   "[ \"$2\" = build ] && { echo '{}' > \"$KESP_INDEX\"; echo '{\"verdict\":\"built\"}'; exit 0; }\n"
                                   "f=\"" + home.path() + "/setting-$3\"\n"
                                   "before=$(cat \"$f\" 2>/dev/null || echo factory)\n"
                                   "printf '%s' \"$5\" > \"$f\"\n"
                                   "printf '{\"verdict\":\"ok\",\"before\":\"%s\"}' \"$before\"\n"
                                   "echo \"$@\" >> \"" + home.path() + "/runs\"\n";
        AtomicWriteOptions options;
        // The script is started as a program, so it needs its execute bits.
        options.mode = 0755;
        ASSERT_TRUE(writeFileAtomically(home / "kesp", script, options));
    }
    std::string setting(const std::string& id) { return readWholeFile(home / ("setting-" + id)).value_or(""); }
};

// The first switch-on finds `factory` and records it, then stores `false`. The second gets `false`
// as the earlier value and must not record that, or switching off would restore snap mode's own
// setting. Switching off sends the record back and then removes it.
TEST_F(SnapSwitchTest, TwiceOnThenOffRestoresTheFirstRecordedValues) {
    installTool();
    auto on = Snap::set(true);
    ASSERT_EQ(on.size(), 3u);
    EXPECT_EQ(on[0], "system.windows.animations \u2192 false (ok)");
    EXPECT_EQ(UserDefaults::standard().string("snap.before.system.windows.animations"), "factory");
    Snap::set(true);
    EXPECT_EQ(UserDefaults::standard().string("snap.before.system.windows.animations"), "factory")
        << "a second switch-on keeps the first before-value";
    auto off = Snap::set(false);
    EXPECT_EQ(off[1], "system.windows.resize-time \u2192 factory (ok)");
    EXPECT_EQ(setting("system.dock.minimize-effect"), "factory");
    EXPECT_FALSE(UserDefaults::standard().contains("snap.before.system.windows.resize-time"));
    EXPECT_FALSE(UserDefaults::standard().boolFor("snap.windows", true));
}

TEST_F(SnapSwitchTest, OffWithoutOnSendsTheDefaultsAndAMissingToolAnswersQuestionMarks) {
    installTool();
    auto off = Snap::set(false);
    EXPECT_EQ(off, (std::vector<std::string>{"system.windows.animations \u2192 true (ok)",
                                             "system.windows.resize-time \u2192 0.2 (ok)",
                                             "system.dock.minimize-effect \u2192 genie (ok)"}));
    // Covers the fixture's own value until the test ends, so the following switch-on looks for a
    // tool that is not there.
    ScopedEnv gone{"VORN_KESP", home / "missing"};
    auto on = Snap::set(true);
    EXPECT_EQ(on[2], "system.dock.minimize-effect \u2192 scale (?)");
    // No answer means no before-value to learn, so the setting's default is recorded and a later
    // switch-off still has something to send.
    EXPECT_EQ(UserDefaults::standard().string("snap.before.system.dock.minimize-effect"), "genie");
    EXPECT_NE(readWholeFile(Log::url()).value_or("").find("snap: on \u2014 system.windows.animations \u2192 false (?); "),
              std::string::npos);
}

TEST_F(SnapSwitchTest, AHungToolIsCutOffAndAnswersQuestionMarks) {
    // The snippet sleeps 30 s, far beyond the 0.2 s limits, so only cutting the tool off lets the
    // test go on.
    installTool("[ \"$1\" = --json ] && sleep 30\n");
    KespDoor::runTimeout = 0.2;
    KespDoor::buildTimeout = 0.2;
    auto on = Snap::apply(true);
    EXPECT_EQ(on.lines[0], "system.windows.animations \u2192 false (?)");
    EXPECT_EQ(on.failed[0], "system.windows.animations: kesp gave no answer within 0.2 s");
    EXPECT_EQ(UserDefaults::standard().string("snap.before.system.windows.animations"), "true");
}

TEST_F(SnapSwitchTest, EverySettingTheToolLeftAloneIsReported) {
    installTool();
    EXPECT_TRUE(Snap::apply(true).failed.empty()) << "a tool that answers its verdict";
    struct Case {
        std::string tool;  // a shell snippet run before the stand-in's own answer
        std::string why;
    };
    // Each snippet acts only on `run`, so the `build` step still succeeds and the failure comes
    // from changing the setting.
    const Case cases[] = {
        {"[ \"$2\" = run ] && { echo 'not json'; exit 0; }\n", "kesp's answer is not JSON"},
        {"[ \"$2\" = run ] && exit 4\n", "kesp exited with status 4"},
        {"[ \"$2\" = run ] && { echo '{\"verdict\":\"refused\",\"why\":\"human-required\"}'; exit 0; }\n",
         "kesp refused (human-required)"},
    };
    for (const auto& c : cases) {
        installTool(c.tool);
        auto off = Snap::apply(false);
        // All three settings are tried and reported: a failure on the first does not stop the
        // rest, and the check on the last one proves it.
        ASSERT_EQ(off.failed.size(), 3u) << c.why;
        EXPECT_EQ(off.failed[2], "system.dock.minimize-effect: " + c.why);
    }
    ScopedEnv gone{"VORN_KESP", home / "missing"};
    EXPECT_EQ(Snap::apply(true).failed[0], "system.windows.animations: kesp is not installed at " + (home / "missing"));
}

}  // namespace
}  // namespace vorn::test
