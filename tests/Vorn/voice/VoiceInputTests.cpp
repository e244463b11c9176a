// Push-to-talk against the stand-in voice tool: utterances, the first-utterance stop, trouble by
// exit status and close reason, cancel, lines split across reads or without a last line feed, and
// the probe's cache and time-out.
#include <sys/stat.h>
#include <utime.h>

#include "Vorn/voice/VoiceFixture.h"

namespace vorn {
namespace {

using End = VoiceInput::End;

// Collects each end and level in order. An empty `ends` therefore means that no end was reported,
// which the cancel test relies on.
struct VoiceInputTest : test::VoiceFixture {
    // Made while the fixture is constructed, before SetUp has installed the main loop and the
    // desk.
    std::shared_ptr<VoiceInput> voice = VoiceInput::make();
    std::vector<End> ends;
    std::vector<double> levels;

    void SetUp() override {
        VoiceFixture::SetUp();
        voice->onEnd = [this](const End& e) { ends.push_back(e); };
        voice->onLevel = [this](double v) { levels.push_back(v); };
    }
    void TearDown() override {
        // Dropped before the base tears down, because the callbacks point into this fixture and
        // dropping a live capture also resumes the shared wake listener, which the base then
        // resets.
        voice.reset();
        VoiceFixture::TearDown();
    }
    // Runs one whole capture: `during` holds the lines for the listen itself, `after` those that
    // follow once the input is closed, and `close` and `exit` set how the tool ends. The caller
    // must clear `ends` first, or the wait is over at once and the previous result is returned. If
    // no end arrives, the expectation fails and an empty End comes back.
    End capture(const std::vector<std::string>& during, const std::vector<std::string>& after, const std::string& close,
                const std::string& exit, bool stop = true) {
        test::ScopedEnv s("GORB_SCRIPT", script("during", during));
        test::ScopedEnv f("GORB_FINAL", script("after", after));
        test::ScopedEnv c("GORB_CLOSE", close);
        test::ScopedEnv x("GORB_EXIT", exit);
        EXPECT_EQ(voice->start(""), std::nullopt);
        EXPECT_TRUE(voice->listening());
        // Stopping straight after the start loses nothing: stop lets the tool finish, so lines
        // from both scripts still count. Cancel is the call that discards them.
        if (stop) voice->stop();
        EXPECT_TRUE(pump([&] { return !ends.empty(); }));
        return ends.empty() ? End{} : ends.back();
    }
};

TEST_F(VoiceInputTest, EndsTable) {
    const std::string hello = R"({"event":"utterance","text":"open the"})";
    const std::string link = R"({"event":"utterance","text":"second link"})";
    struct Case {
        std::string name;
        std::vector<std::string> during, after;
        std::string close, exit;
        End want;
    };
    // Utterances are joined with one space. A failing exit status outranks text already heard: 77
    // and 3 give trouble although "open the" had arrived, while 2 keeps the text. A blocked
    // microphone can be told by the exit status or by the close reason alone, even with exit 0.
    const Case cases[] = {
        {"two utterances join", {hello}, {link}, "eof", "0", {End::Case::text, "open the second link"}},
        {"blank utterance adds nothing", {R"({"event":"utterance","text":"  "})"}, {}, "eof", "0", {End::Case::empty, ""}},
        {"exit 77 is a blocked mic", {hello}, {}, "eof", "77", {End::Case::trouble, "mic_blocked"}},
        {"close reason blocks too", {}, {}, "mic_blocked", "0", {End::Case::trouble, "mic_blocked"}},
        {"exit 3 fails", {hello}, {}, "eof", "3", {End::Case::trouble, "failed(3)"}},
        {"exit 2 is normal", {hello}, {}, "-", "2", {End::Case::text, "open the"}},
        {"line split across reads", {"#split " + link}, {}, "eof", "0", {End::Case::text, "second link"}},
        {"last line without a line feed", {}, {"#nonl " + link}, "-", "0", {End::Case::text, "second link"}},
        {"garbage lines are skipped", {"not json", "\x01\xff"}, {hello}, "eof", "0", {End::Case::text, "open the"}},
    };
    // The same VoiceInput serves every case, so each capture must leave it idle and carry no text
    // over into the next.
    for (const auto& c : cases) {
        ends.clear();
        EXPECT_EQ(capture(c.during, c.after, c.close, c.exit), c.want) << c.name;
        EXPECT_FALSE(voice->listening()) << c.name;
    }
    EXPECT_NE(logText().find("voice: listening (" + gorb + ", levels=true)"), std::string::npos);
    // This is the first case's line: "open the" has 8 characters, the joining space 1 and "second
    // link" 11, which makes 20.
    EXPECT_NE(logText().find("voice: closed (eof, exit 0) \u2014 20 chars"), std::string::npos);
}

TEST_F(VoiceInputTest, FirstUtteranceClosesTheInputAndLaterOnesStillCount) {
    test::ScopedEnv s("GORB_SCRIPT", script("during", {R"({"event":"level","db":-30})", R"({"event":"utterance","text":"battery"})"}));
    test::ScopedEnv f("GORB_FINAL", script("after", {R"({"event":"utterance","text":"please"})"}));
    ASSERT_EQ(voice->start("Claude, Mac"), std::nullopt);
    // Set after start but before the loop turns, so the flag has to be looked at when an utterance
    // is handled, not when the capture begins. No stop() is called in this test.
    voice->takeFirstUtterance = true;
    ASSERT_TRUE(pump([&] { return !ends.empty(); })) << "the first utterance alone ends the capture";
    EXPECT_EQ(ends.back(), (End{End::Case::text, "battery please"}));
    // One level event gives one callback, with -30 dB mapped to 0.5.
    EXPECT_EQ(levels, std::vector<double>{0.5});
    auto r = runs();
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(r.back(), "argv: listen --stream --levels --context Claude, Mac");
}

TEST_F(VoiceInputTest, CancelReportsNothingAndStopWhileIdleDoesNothing) {
    voice->stop();
    test::ScopedEnv s("GORB_SCRIPT", script("during", {R"({"event":"utterance","text":"hi"})"}));
    ASSERT_EQ(voice->start(""), std::nullopt);
    EXPECT_EQ(voice->start(""), std::nullopt) << "a second start while listening does nothing";
    // The first run is the probe's and the second the listen, so waiting for two makes sure that
    // the tool is really listening before it is cancelled.
    ASSERT_TRUE(pump([&] { return runs().size() >= 2; }));
    voice->cancel();
    ASSERT_TRUE(pump([&] { return !voice->listening(); }));
    // Extra turns give an end that should not come the chance to show up.
    for (int i = 0; i < 10; ++i) loop.runOnce(0.02);
    EXPECT_TRUE(ends.empty());
    EXPECT_EQ(runs().back(), "argv: listen --stream --levels") << "no context, no --context";
}

TEST_F(VoiceInputTest, ADroppedCaptureEndsItsToolAndBringsTheWakeListenerBack) {
    UserDefaults::standard().setBool("voice.wake", true);
    WakeListener::shared().refresh();
    ASSERT_TRUE(WakeListener::shared().running());
    ASSERT_EQ(voice->start(""), std::nullopt);
    // The pause is counted at once, but the listener's tool needs loop turns to exit, hence the
    // wait below.
    EXPECT_EQ(WakeListener::shared().pauses(), 1);
    ASSERT_TRUE(pump([&] { return !WakeListener::shared().running(); }));
    // No stop or cancel comes first: destroying the capture must give back its pause itself, or
    // the count would stay at 1 and the wake listener would never return.
    voice.reset();
    EXPECT_EQ(WakeListener::shared().pauses(), 0);
    loop.advance(0.6);
    ASSERT_TRUE(pump([&] { return WakeListener::shared().running(); }));
}

// start returns the text to show when it refuses and nullopt when it listens. Each step changes
// one condition and leaves the earlier ones satisfied.
TEST_F(VoiceInputTest, StartRefusals) {
    desk->setMicrophone(Desk::Microphone::denied);
    EXPECT_EQ(voice->start(""), "MIC BLOCKED FOR VORN \u00B7 TURN IT ON IN SETTINGS");
    desk->setMicrophone(Desk::Microphone::notDetermined);
    // The desk grants the request at once, yet this start is still refused. The user has to press
    // again.
    desk->setMicrophoneGrantOnRequest(true);
    EXPECT_EQ(voice->start(""), "ALLOW THE MICROPHONE, THEN PRESS AGAIN");
    EXPECT_EQ(desk->microphone(), Desk::Microphone::authorized) << "the desk answered the request";
    UserDefaults::standard().setString("voice.gorbBin", home / "nothing");
    EXPECT_EQ(voice->start(""), "VOICE NEEDS GORB \u2014 ~/.local/bin/gorb NOT FOUND");
    // Forgets any answer kept from an earlier start, so that the help text set below is read.
    VoiceInput::resetProbeCache();
    UserDefaults::standard().setString("voice.gorbBin", gorb);
    test::ScopedEnv help("GORB_HELP", "levels wake");
    EXPECT_EQ(voice->start(""), "VOICE NEEDS GORB 0.5.9 (listen --stream)");
    EXPECT_FALSE(voice->listening());
}

TEST_F(VoiceInputTest, ProbeIsCachedByFileVersionAndAHangingHelpCountsAsMissing) {
    // Works on a copy, so the modification time can be changed without touching the shared fixture
    // file.
    const std::string tool = home / "gorb";
    {
        std::ifstream in(gorb);
        std::ofstream out(tool);
        out << in.rdbuf();
    }
    ::chmod(tool.c_str(), 0755);
    UserDefaults::standard().setString("voice.gorbBin", tool);
    ASSERT_TRUE(VoiceInput::probe());
    ASSERT_TRUE(VoiceInput::probe());
    EXPECT_EQ(runs().size(), 1u) << "an unchanged tool is asked once";
    // 100 seconds ahead, so the time differs from the copy's own even where file times are kept in
    // whole seconds.
    struct utimbuf later {time(nullptr) + 100, time(nullptr) + 100};
    ::utime(tool.c_str(), &later);
    test::ScopedEnv hang("GORB_HELP_HANG", "1");
    VoiceInput::probeTimeout = 0.5;
    EXPECT_FALSE(VoiceInput::probe()) << "a help that never answers counts as missing";
    EXPECT_FALSE(VoiceInput::probe());
    // The time-out is static and outlives this test, so it is set back here.
    VoiceInput::probeTimeout = 3.0;
    // One run for the good help and one for the hanging help. The second failed probe added none,
    // so a failure is cached too and does not cost the time-out again.
    EXPECT_EQ(runs().size(), 2u) << "and is remembered for the same file version";
}

}  // namespace
}  // namespace vorn
