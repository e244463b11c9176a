// The wake-word listener against the stand-in voice tool: events to callbacks and wake.jsonl, lock
// and unlock, sleep and wake, pauses, back-off after exits, 75, and switching off and on during a stop.
#include "Vorn/voice/VoiceFixture.h"

#include "Platform/desk/NSDistributedNotificationCenter.h"

namespace vorn {
namespace {

// All three callbacks write to one list, so a test can check their order relative to each other
// and not just their number.
struct WakeListenerTest : test::VoiceFixture {
    WakeListener& wake() { return WakeListener::shared(); }
    std::vector<std::string> heard;

    void SetUp() override {
        VoiceFixture::SetUp();
        // Only turns the setting on; each test calls refresh() itself once its scripts and desk
        // state are ready.
        UserDefaults::standard().setBool("voice.wake", true);
        wake().onWake = [this] { heard.push_back("wake"); };
        wake().onCommand = [this](const std::string& c) { heard.push_back("command " + c); };
        wake().onTimeout = [this] { heard.push_back("timeout"); };
    }
    // running() stays true after a stop is requested until the tool's exit has been handled, so
    // both helpers turn the loop instead of checking once.
    bool stopped() { return pump([&] { return !wake().running(); }); }
    bool started() { return pump([&] { return wake().running(); }); }
    std::string wakeLog() const {
        std::ifstream in(home / "Library/Logs/Vorn/wake.jsonl");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(WakeListenerTest, EventsReachTheOwnerAndTheSideLog) {
    test::ScopedEnv s("GORB_WAKE_SCRIPT",
                      script("wake", {R"({"event":"wake","phrase":"computer"})", R"({"event":"utterance","text":""})",
                                      R"({"event":"wake_rejected","reason":"far"})", R"({"event":"utterance","text":"what time is it"})",
                                      R"({"event":"wake_timeout"})", R"({"event":"level","db":-3})"}));
    // Set before refresh, because the context goes to the tool as a launch argument.
    wake().context = "Claude, Mac";
    wake().refresh();
    ASSERT_TRUE(wake().running());
    // Six events give three callbacks: the empty utterance, the rejected wake and the level reach
    // no callback.
    ASSERT_TRUE(pump([&] { return heard.size() == 3; }));
    EXPECT_EQ(heard, (std::vector<std::string>{"wake", "command what time is it", "timeout"}));
    EXPECT_EQ(runs().back(), "argv: listen --stream --wake computer --context Claude, Mac");
    const std::string log = wakeLog();
    // Each side-log record is one line that holds the tool's event unchanged under "gorb", as its
    // last key.
    EXPECT_NE(log.find(R"(","gorb":{"event":"wake","phrase":"computer"}})" "\n"), std::string::npos);
    EXPECT_NE(log.find(R"("gorb":{"event":"wake_rejected","reason":"far"})"), std::string::npos);
    EXPECT_EQ(log.find("level"), std::string::npos);
    // Six events less the level, which is left out of the side log. The empty utterance and the
    // rejection are still recorded.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5);
}

TEST_F(WakeListenerTest, LockSleepAndPausesStopAndResumeIt) {
    wake().refresh();
    ASSERT_TRUE(wake().running());
    desk->setScreenLocked(true);
    ASSERT_TRUE(stopped());
    EXPECT_NE(logText().find("wake: stopping \u2014 screen locked"), std::string::npos);
    desk->setScreenLocked(false);
    ASSERT_TRUE(started());

    desk->setDisplaysAsleep(true);
    ASSERT_TRUE(stopped());
    EXPECT_TRUE(wake().asleep());
    desk->setDisplaysAsleep(false);
    ASSERT_TRUE(started());

    // Pauses are counted, not a flag, so that two users of the microphone can overlap. After two
    // pauses and one resume the count is 1 and the listener stays off.
    wake().pause();
    wake().pause();
    ASSERT_TRUE(stopped());
    EXPECT_NE(logText().find("wake: stopping \u2014 another listen needs the mic"), std::string::npos);
    wake().resume();
    loop.advance(0.6);
    for (int i = 0; i < 10; ++i) loop.runOnce(0.02);
    EXPECT_FALSE(wake().running()) << "two pauses need two resumes";
    wake().resume();
    // One resume too many must stop at zero. At -1, the next pause would only bring the count to 0
    // and the listener would keep the microphone.
    wake().resume();
    EXPECT_EQ(wake().pauses(), 0);
    loop.advance(0.6);
    ASSERT_TRUE(started());
}

TEST_F(WakeListenerTest, UnaskedExitsBackOffAnd75RetriesAfterTwoSeconds) {
    test::ScopedEnv x("GORB_WAKE_EXIT", "1");
    // The wait doubles from 2 s after each exit nobody asked for; after 32 the next would be 64,
    // which is capped at 60 and stays there.
    const double want[] = {2, 4, 8, 16, 32, 60, 60};
    wake().refresh();
    for (double delay : want) {
        ASSERT_TRUE(stopped());
        // Stops 0.1 s short of the retry to show that it is not early; the last 0.1 s below makes
        // it due.
        loop.advance(delay - 0.1);
        for (int i = 0; i < 5; ++i) loop.runOnce(0.01);
        EXPECT_FALSE(wake().running()) << "not before " << delay << " s";
        // Counts launches instead of asking running(), since this tool exits by itself and could
        // be gone again between two checks.
        size_t before = runs().size();
        loop.advance(0.1);
        ASSERT_TRUE(pump([&] { return runs().size() > before; })) << delay;
    }
    EXPECT_NE(logText().find("wake: gorb exited 1 \u2014 retrying in 60 s"), std::string::npos);
    {
        // A process gets its environment at launch, so the run that the loop above started still
        // exits with 1. The 75 applies from the next launch, after the 60 s wait.
        test::ScopedEnv busy("GORB_WAKE_EXIT", "75");
        ASSERT_TRUE(stopped());
        loop.advance(60);
        ASSERT_TRUE(pump([&] { return wake().running() || runs().size() >= 9; }));
        ASSERT_TRUE(stopped());
        const double retryBefore = wake().retry();
        size_t before = runs().size();
        // A busy microphone has its own wait of 2 s, although ordinary exits have reached 60 s by
        // now.
        loop.advance(2);
        ASSERT_TRUE(pump([&] { return runs().size() > before; }));
        EXPECT_EQ(wake().retry(), retryBefore) << "75 leaves the back-off as it was";
    }
    EXPECT_NE(logText().find("wake: mic busy (another capture) \u2014 retrying in 2 s"), std::string::npos);
}

// A requested stop and an unasked exit are handled differently: after a requested one the listener
// looks at the current settings again, and starts only if it is wanted by then.
TEST_F(WakeListenerTest, SwitchingOffAndOnDuringAStopEndsListening) {
    wake().refresh();
    ASSERT_TRUE(wake().running());
    UserDefaults::standard().setBool("voice.wake", false);
    wake().refresh();
    EXPECT_NE(logText().find("wake: stopping \u2014 switched off"), std::string::npos);
    UserDefaults::standard().setBool("voice.wake", true);
    wake().refresh();  // the old tool has not exited yet: this refresh finds it still running
    ASSERT_TRUE(pump([&] { return runs().size() >= 2 && wake().running(); }))
        << "after the requested stop's exit the listener looks again and starts";
    UserDefaults::standard().setBool("voice.wake", false);
    wake().refresh();
    ASSERT_TRUE(stopped());
    // Twice the longest back-off, so a retry scheduled by mistake would have come due.
    loop.advance(120);
    for (int i = 0; i < 10; ++i) loop.runOnce(0.02);
    EXPECT_FALSE(wake().running()) << "a requested stop never restarts";
}

TEST_F(WakeListenerTest, RefusalsAreLoggedAndNothingStarts) {
    // Restricted is refused just like denied, and the log has the push-to-talk message in lower
    // case.
    desk->setMicrophone(Desk::Microphone::restricted);
    wake().refresh();
    EXPECT_FALSE(wake().running());
    EXPECT_NE(logText().find("wake: mic blocked for vorn \u00B7 turn it on in settings"), std::string::npos);
    desk->setMicrophone(Desk::Microphone::authorized);
    test::ScopedEnv help("GORB_HELP", "stream levels");
    wake().refresh();
    EXPECT_FALSE(wake().running());
    EXPECT_NE(logText().find("wake: this gorb has no --wake (needs 0.5.9 with wake mode)"), std::string::npos);
}

}  // namespace
}  // namespace vorn
