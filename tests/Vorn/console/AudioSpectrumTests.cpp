/*
 * Drives the audio spectrum through a scripted audio system, so that start, capture, refusal and
 * stop can be played step by step. A test calls apply, then settle, which lets the queued work
 * finish and hands its answer to the main loop; only then are state, hearing and bands read.
 * Samples go in through push and come back as bands after another settle. The log file is a second
 * witness to what happened, and the counts of live taps, aggregates and procs show whether a stop
 * gave everything back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Platform/audio/ScriptedAudioSystem.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/console/AudioSpectrum.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/Theme.h"
#include "tests/Vorn/theme/EffectsFixture.h"

namespace vorn::test {
namespace {

using Step = ScriptedAudioSystem::Step;

struct AudioSpectrumTest : EffectsHome {
    std::shared_ptr<ScriptedAudioSystem> audio = std::make_shared<ScriptedAudioSystem>();
    // Must stay below audio: members are built in this order, and make() reads audio.
    std::shared_ptr<AudioSpectrum> spectrum = make();

    // A spectrum on the scripted audio with one display (this fixture has no desk).
    std::shared_ptr<AudioSpectrum> make() {
        auto s = AudioSpectrum::make(audio, loop);
        s->hasDisplay = [] { return true; };
        return s;
    }
    ~AudioSpectrumTest() override {
        spectrum.reset();
        // The flag is static, so a test that leaves it true would change the ones that run after
        // it.
        Theme::plain = false;
    }
    // A log that cannot be read counts as empty, so count gives 0 for it.
    static std::string logText() { return readWholeFile(Log::url()).value_or(""); }
    static size_t count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    // Runs the queued start (or analysis) and hands its answer to the main loop.
    void settle() {
        // waitIdle comes first because the answer is posted to the main loop by the queued work.
        // The pair is repeated so that work queued by a drained answer is finished and drained
        // too.
        for (int i = 0; i < 3; ++i) {
            spectrum->waitIdle();
            loop.drain();
        }
    }
    // Interleaved stereo: a sine of `bin` (in 1024-point bins) on channel 0, silence on channel 1.
    static std::vector<float> stereoSine(double bin, float amplitude, size_t frames = 1024) {
        // Even indexes are channel 0 and odd ones channel 1, which keeps its zeros: 1024 frames
        // make 2048 floats. Bin 40 means 40 whole cycles in 1024 frames.
        std::vector<float> out(frames * 2, 0.0f);
        for (size_t n = 0; n < frames; ++n) out[2 * n] = float(amplitude * std::sin(2 * std::numbers::pi * bin * double(n) / 1024));
        return out;
    }
    // Waits first, so that a teardown still in the queue is not counted as a leak.
    void expectReleased() {
        spectrum->waitIdle();
        EXPECT_EQ(audio->liveTaps(), 0);
        EXPECT_EQ(audio->liveAggregates(), 0);
        EXPECT_EQ(audio->liveProcs(), 0);
    }
};

TEST_F(AudioSpectrumTest, OnListensAndOffStopsWithItsLogLines) {
    EXPECT_EQ(spectrum->state(), "off");
    spectrum->apply(true);
    // apply only sets the start going; the state stays "starting" until the main loop has received
    // the answer.
    EXPECT_EQ(spectrum->state(), "starting");
    settle();
    EXPECT_EQ(spectrum->state(), "listening");
    EXPECT_TRUE(spectrum->streaming());
    EXPECT_TRUE(audio->running());
    EXPECT_NE(logText().find("I audio: system-audio spectrum listening (16 bands)"), std::string::npos) << logText();

    // A loud sine on channel 0 (channel 1 silent) raises its band and sets hearing.
    ASSERT_TRUE(audio->push({stereoSine(40, 0.5f)}));
    settle();
    EXPECT_TRUE(spectrum->hearing());
    auto bands = spectrum->bands();
    // The distance from the first band turns the iterator into a band index.
    auto peak = std::max_element(bands.begin(), bands.end()) - bands.begin();
    EXPECT_EQ(peak, 9) << "bin 40 lies in band 9 (bins 33 … 48)";

    spectrum->apply(false);
    EXPECT_EQ(spectrum->state(), "off");
    EXPECT_FALSE(spectrum->hearing());
    for (float b : spectrum->bands()) EXPECT_EQ(b, 0.0f);
    // An exact count, not a mere find, so that the second off below can show that it added no
    // line.
    EXPECT_EQ(count(logText(), "audio: spectrum stopped"), 1u);
    expectReleased();
    // Off again without a stream: nothing logged.
    spectrum->apply(false);
    EXPECT_EQ(count(logText(), "audio: spectrum stopped"), 1u);
}

TEST_F(AudioSpectrumTest, EachRefusalNamesItsReasonAndTheNextOnTriesAgain) {
    const std::string grant = " \u2014 grant Vorn 'Screen & System Audio Recording' in System Settings \u203a Privacy & Security";
    const std::string noServer = " \u2014 no sound server answers (the spectrum listens to PulseAudio or PipeWire)";
    // script spoils one condition or step, state is the text expected afterwards, and warning is
    // the advice that follows it in the log, empty where none is given.
    struct Case {
        const char* what;
        std::function<void(AudioSpectrumTest&)> script;
        std::string state;
        std::string warning;  // after "audio: " and the state
    };
    // The advice depends on the step that fails: a refusal at the default output device points to
    // the sound server, while one at the aggregate, the proc or the device start points to the
    // grant. The codes 5, 7, 8 and 9 differ because the log is not cleared between cases, so one
    // case's line cannot pass for another's.
    const Case cases[] = {
        {"grant", [](AudioSpectrumTest& t) { t.spectrum->captureGranted = [] { return false; }; },
         "refused: The user declined TCCs for application, window, display capture", grant},
        {"no sound server", [](AudioSpectrumTest& t) { t.audio->refuse(Step::defaultOutputDevice, 5); }, "refused: scripted refusal 5",
         noServer},
        {"no display", [](AudioSpectrumTest& t) { t.spectrum->hasDisplay = [] { return false; }; },
         "no display to attach the audio stream to", ""},
        {"stream", [](AudioSpectrumTest& t) { t.audio->refuse(Step::createAggregateDevice, 7); }, "refused: scripted refusal 7", grant},
        {"output", [](AudioSpectrumTest& t) { t.audio->refuse(Step::createIOProc, 8); }, "refused: scripted refusal 8", grant},
        {"start", [](AudioSpectrumTest& t) { t.audio->refuse(Step::startDevice, 9); }, "refused: scripted refusal 9", grant},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The audio is replaced before make(), which hands the current one to the new spectrum. In
        // the other order the script would spoil an audio system that the spectrum does not use.
        audio = std::make_shared<ScriptedAudioSystem>();
        spectrum = make();
        c.script(*this);
        spectrum->apply(true);
        settle();
        EXPECT_EQ(spectrum->state(), c.state);
        EXPECT_FALSE(spectrum->streaming());
        const std::string log = logText();
        // The newline pins the end of the line. Without it the display case, whose warning is
        // empty, would also pass if some advice followed the state.
        EXPECT_NE(log.find("W audio: " + c.state + c.warning + "\n"), std::string::npos) << log;
        expectReleased();
        // The cause gone, the next apply(on: true) starts.
        spectrum->captureGranted = [] { return true; };
        spectrum->hasDisplay = [] { return true; };
        // Code 0 lifts a refusal. All four steps are cleared, whichever one the case had set.
        for (Step s : {Step::defaultOutputDevice, Step::createAggregateDevice, Step::createIOProc, Step::startDevice}) audio->refuse(s, 0);
        spectrum->apply(true);
        settle();
        EXPECT_EQ(spectrum->state(), "listening");
        spectrum->apply(false);
        expectReleased();
    }
}

TEST_F(AudioSpectrumTest, PlainLookStopsAndResumes) {
    Theme::plain = true;
    spectrum->apply(true);
    settle();
    EXPECT_EQ(spectrum->state(), "off");
    // The wish is kept apart from the state: the plain look holds the stream off, yet wanted stays
    // true, so the spectrum can resume below without another apply.
    EXPECT_TRUE(spectrum->wanted());
    Theme::plain = false;
    NotificationCenter::defaultCenter().post(Theme::plainDidChange);
    settle();
    EXPECT_EQ(spectrum->state(), "listening");
    Theme::plain = true;
    NotificationCenter::defaultCenter().post(Theme::plainDidChange);
    // Checked without settle: the stop shows in the state as soon as the post returns, unlike a
    // start, which needs the queue.
    EXPECT_EQ(spectrum->state(), "off");
    expectReleased();
}

TEST_F(AudioSpectrumTest, AStopDuringThePendingStartLeavesNothingCapturing) {
    spectrum->apply(true);
    // No settle in between, so the start's answer arrives when the spectrum is already off and
    // must not turn it on again.
    spectrum->apply(false);  // before the start's answer came back
    settle();
    EXPECT_EQ(spectrum->state(), "off");
    EXPECT_FALSE(spectrum->streaming());
    expectReleased();
    EXPECT_FALSE(audio->running());
    // A second on while a start is pending is answered by that start.
    spectrum->apply(true);
    spectrum->apply(true);
    settle();
    EXPECT_EQ(spectrum->state(), "listening");
    // Exactly one aggregate shows that the second on did not open a stream of its own.
    EXPECT_EQ(audio->liveAggregates(), 1);
}

TEST_F(AudioSpectrumTest, TheSystemStoppingTheStreamZeroesTheBands) {
    spectrum->apply(true);
    settle();
    ASSERT_TRUE(audio->push({stereoSine(40, 0.5f)}));
    settle();
    // Bands that had never risen would make the zero checks below pass for nothing.
    ASSERT_TRUE(spectrum->hearing());
    // The code 3 comes back in the state and in the log line.
    ASSERT_TRUE(audio->stopFromSystem(3));
    settle();
    EXPECT_EQ(spectrum->state(), "stopped: scripted refusal 3");
    EXPECT_FALSE(spectrum->hearing());
    for (float b : spectrum->bands()) EXPECT_EQ(b, 0.0f);
    EXPECT_NE(logText().find("W audio: stopped: scripted refusal 3"), std::string::npos);
    expectReleased();
    spectrum->apply(true);
    settle();
    EXPECT_EQ(spectrum->state(), "listening");
}

TEST_F(AudioSpectrumTest, AStreamThatGoesQuietStopsHearingAfterASecond) {
    spectrum->apply(true);
    settle();
    ASSERT_TRUE(audio->push({stereoSine(40, 0.5f)}));
    settle();
    EXPECT_TRUE(spectrum->hearing());
    // A suspended sink delivers nothing: hearing ends by the clock alone.
    clock->advance(0.99);
    EXPECT_TRUE(spectrum->hearing());
    clock->advance(0.02);
    EXPECT_FALSE(spectrum->hearing());
    // Silence keeps publishing falling bands (the first frame still overlaps the sine by half).
    ASSERT_TRUE(audio->push({std::vector<float>(2048, 0.0f)}));
    settle();
    // Taken after the first silent block, which is still part sine, to have a level from which the
    // second block must fall.
    float overlapping = spectrum->bands()[9];
    ASSERT_TRUE(audio->push({std::vector<float>(2048, 0.0f)}));
    settle();
    EXPECT_LT(spectrum->bands()[9], overlapping);
    loop.advance(1.01);
    EXPECT_FALSE(spectrum->hearing());
}

TEST_F(AudioSpectrumTest, APublishQueuedBeforeAStopIsDropped) {
    spectrum->apply(true);
    settle();
    ASSERT_TRUE(audio->push({stereoSine(40, 0.5f)}));
    spectrum->waitIdle();  // the publish is posted, not yet run
    // The stop overtakes the posted publish. If the drain below still delivered it, the bands
    // would rise again on a spectrum that is off.
    spectrum->apply(false);
    loop.drain();
    for (float b : spectrum->bands()) EXPECT_EQ(b, 0.0f);
    EXPECT_FALSE(spectrum->hearing());
}

}  // namespace
}  // namespace vorn::test
