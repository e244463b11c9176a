// The keychain-tool gate against a scripted Sorlet tool in the test's HOME.
#include <gtest/gtest.h>
#include <unistd.h>

#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Vorn/agents/SorletGate.h"
#include "Vorn/base/Log.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

// Runs the gate against a fixture script linked into a temporary HOME. The tests steer the script
// through files in a second temporary folder, `mode` for how it behaves and `armed/` for names
// already armed, and read its `log` back to see how often and with what words it was started. The
// gate's cache outlives a test and its age follows the manual clock behind the main loop, so SetUp
// and TearDown both clear it.
struct SorletGateTest : ::testing::Test {
    void SetUp() override {
        Log::resetForTesting();
        RunLoop::setMain(&loop);
        SorletGate::clearCache();
        Paths::makeDirectories(home / ".local/bin");
        ::symlink((std::string(VORN_FIXTURES_DIR) + "/remote/sorlet").c_str(), (home / ".local/bin/sorlet").c_str());
    }
    void TearDown() override {
        SorletGate::clearCache();
        // `loop` is a member of the fixture and dies soon after this, so the main loop pointer
        // must not outlive the test.
        RunLoop::setMain(nullptr);
        Log::resetForTesting();
    }
    void mode(const std::string& m) { writeFileAtomically(state / "mode", m); }
    void arm(const std::string& name) {
        Paths::makeDirectories(state / "armed");
        writeFileAtomically(state / ("armed/" + name), "");
    }
    size_t runs() {
        auto text = readWholeFile(state / "log").value_or("");
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    std::vector<std::string> logLines() {
        std::vector<std::string> out;
        std::string text = readWholeFile(state / "log").value_or(""), line;
        for (char c : text) {
            if (c == '\n') out.push_back(line), line.clear();
            else line += c;
        }
        return out;
    }
    // arm() answers through a callback, so the loop is turned until it comes. With none after 20
    // seconds the pair is false and "no answer", which a failed message check then shows.
    std::pair<bool, std::string> armAndWait(const std::vector<std::string>& names) {
        std::optional<std::pair<bool, std::string>> result;
        SorletGate::arm(names, [&](bool ok, std::string message) { result.emplace(ok, message); });
        test::eventually([&] { return result.has_value(); }, 20, [&] { loop.runOnce(0.01); });
        return result.value_or(std::pair<bool, std::string>{false, "no answer"});
    }
    std::string log() { return readWholeFile(Log::url()).value_or(""); }

    // Each folder stands before the variable that points to it, and the clock before the loop that
    // uses it; destruction runs the other way round.
    test::TempDir home{"vorn-sg"};
    test::ScopedEnv homeEnv{"HOME", home.path()};
    test::TempDir state{"vorn-sgs"};
    test::ScopedEnv stateEnv{"SORLET_STATE", state.path()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    RunLoop loop{clock};
};

TEST_F(SorletGateTest, ArmedIsCachedFiveSecondsPerNameOrder) {
    arm("A");
    arm("B");
    EXPECT_EQ(SorletGate::path(), home / ".local/bin/sorlet");
    EXPECT_TRUE(SorletGate::armed({"A", "B"}));
    EXPECT_TRUE(SorletGate::armed({"A", "B"}));
    EXPECT_EQ(runs(), 1u);
    EXPECT_TRUE(SorletGate::armed({"B", "A"}));
    EXPECT_EQ(runs(), 2u);
    // C takes the third run, so the count of 3 below means A and B still came from the cache at
    // 4.9 s; at 5.1 s they are asked again.
    EXPECT_FALSE(SorletGate::armed({"C"}));
    clock->advance(4.9);
    SorletGate::armed({"A", "B"});
    EXPECT_EQ(runs(), 3u);
    clock->advance(0.2);
    SorletGate::armed({"A", "B"});
    EXPECT_EQ(runs(), 4u);
}

TEST_F(SorletGateTest, ArmingClearsTheCache) {
    // This puts a "no" in the cache; without it the last question would prove nothing about
    // clearing.
    EXPECT_FALSE(SorletGate::armed({"A"}));
    auto [ok, message] = armAndWait({"A"});
    EXPECT_TRUE(ok);
    EXPECT_EQ(message, "armed A");
    EXPECT_TRUE(SorletGate::armed({"A"}));  // asked again at once: the cached "no" is gone
    EXPECT_NE(log().find("sorlet: armed A (arm exit 0)"), std::string::npos);
}

TEST_F(SorletGateTest, NotATtyIsRetriedOnATerminal) {
    mode("tty");
    auto [ok, message] = armAndWait({"A", "B"});
    EXPECT_TRUE(ok) << message;
    EXPECT_EQ(message, "armed A, B");
    auto lines = logLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "config arm-unattended A B");
    EXPECT_EQ(lines[1], "config arm-unattended A B");
    EXPECT_NE(log().find("(arm exit 0)"), std::string::npos);
}

TEST_F(SorletGateTest, FollowUpNameByName) {
    mode("partial");
    auto [ok, message] = armAndWait({"A", "B", "C"});
    EXPECT_TRUE(ok) << message;
    auto lines = logLines();
    // B and C, left over from the joint call, each get a call of their own.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "config arm-unattended B"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "config arm-unattended C"), lines.end());
}

TEST_F(SorletGateTest, FailureMessages) {
    mode("refuse");
    auto refused = armAndWait({"A", "B"});
    EXPECT_FALSE(refused.first);
    EXPECT_EQ(refused.second, "not armed: A, B — touch id refused by user");
    EXPECT_NE(log().find("(arm exit 1)"), std::string::npos);

    ::unlink((home / ".local/bin/sorlet").c_str());
    EXPECT_FALSE(SorletGate::path());
    // 127 is the shell's status for a command not found; run() returns it as an ordinary result.
    EXPECT_EQ(SorletGate::run({"config", "status"}, false, 5).status, 127);
    EXPECT_FALSE(SorletGate::armed({"A"}));
    auto missing = armAndWait({"A"});
    EXPECT_FALSE(missing.first);
    EXPECT_EQ(missing.second, "not armed: A — sorlet not found");
    EXPECT_NE(log().find("(arm exit 127)"), std::string::npos);
}

TEST_F(SorletGateTest, AHangingToolIsCutOff) {
    mode("hang");
    auto result = SorletGate::run({"config", "arm-unattended", "A"}, false, 0.5);
    EXPECT_EQ(result.status, 124);
    EXPECT_NE(result.output.find("sorlet timed out after 0.5 s"), std::string::npos);
}

}  // namespace
}  // namespace vorn
