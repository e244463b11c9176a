/*
 * Checks the voice level bus and the meter that feeds it from the system's sound output. The bus
 * keeps a level for each source and passes their maximum to its watchers when that changes. The
 * meter needs a default output, its UID, a process tap, an aggregate device and an IO proc; a
 * scripted audio system can refuse these steps and counts what is still held. Tests push sound,
 * drain the loop and then read the level. Opt-in, look and the wanted flag together decide whether
 * the meter is started and stopped by itself.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/audio/ScriptedAudioSystem.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/notifications/NotificationCenter.h"
#include "Vorn/theme/OutputMeter.h"
#include "Vorn/theme/VoiceLevel.h"
#include "tests/Vorn/theme/EffectsFixture.h"

namespace vorn::test {
namespace {

using Source = VoiceLevel::Source;

struct VoiceLevelTest : EffectsHome {
    // The bus is static and outlives a test, so it is cleared on the way in and on the way out.
    VoiceLevelTest() { VoiceLevel::resetForTesting(); }
    ~VoiceLevelTest() override { VoiceLevel::resetForTesting(); }
};

TEST_F(VoiceLevelTest, TheBusPublishesTheMaximumOfItsSourcesWhenItChanges) {
    std::vector<double> heard;
    int owner = 0;
    VoiceLevel::watch(&owner, [&](double v) { heard.push_back(v); });
    struct Step {
        double value;
        Source source;
        double stored;
        double level;
    };
    // Values are held between 0 and 1, and NAN is stored as 1. When the output falls from 0.7 to
    // 0.1 the maximum drops back to the microphone's 0.4; the step to 0.2 leaves it there, which
    // is why seven steps give six calls.
    const std::vector<Step> steps = {
        {1.7, Source::mic, 1, 1},       {-0.3, Source::mic, 0, 0},   {0.4, Source::mic, 0.4, 0.4},
        {0.7, Source::output, 0.7, 0.7}, {0.1, Source::output, 0.1, 0.4}, {0.2, Source::output, 0.2, 0.4},
        {NAN, Source::output, 1, 1},
    };
    for (const auto& s : steps) {
        VoiceLevel::set(s.value, s.source);
        EXPECT_EQ(VoiceLevel::level(s.source), s.stored);
        EXPECT_EQ(VoiceLevel::level(), s.level);
    }
    EXPECT_EQ(heard, (std::vector<double>{1, 0, 0.4, 0.7, 0.4, 1})) << "an unchanged maximum calls no sink";
}

TEST_F(VoiceLevelTest, WatchingAgainReplacesAndUnwatchingRemoves) {
    std::vector<std::string> heard;
    int a = 0, b = 0, never = 0;
    VoiceLevel::watch(&a, [&](double) { heard.push_back("a1"); });
    VoiceLevel::watch(&b, [&](double) { heard.push_back("b"); });
    VoiceLevel::watch(&a, [&](double) { heard.push_back("a2"); });
    VoiceLevel::unwatch(&never);
    VoiceLevel::set(0.5, Source::mic);
    // Replacing a watcher also moves it to the back: a was registered first, but b is now called
    // before it. Removing an owner that never watched has no effect.
    EXPECT_EQ(heard, (std::vector<std::string>{"b", "a2"}));
    VoiceLevel::unwatch(&a);
    VoiceLevel::set(0.6, Source::mic);
    EXPECT_EQ(heard.back(), "b");
    EXPECT_EQ(heard.size(), 3u);
}

struct OutputMeterTest : VoiceLevelTest {
    std::shared_ptr<ScriptedAudioSystem> audio = std::make_shared<ScriptedAudioSystem>();
    std::shared_ptr<OutputMeter> meter = OutputMeter::make(audio, loop);
    int changes = 0;

    OutputMeterTest() { meter->onChange = [this] { ++changes; }; }
    ~OutputMeterTest() override {
        // The meter goes first, while the counter its callback writes to and the loop it was given
        // still exist.
        meter.reset();
        Theme::plain = false;
        Theme::cassette = false;
    }
    // A buffer of interleaved stereo with every sample at `amplitude` (an RMS of `amplitude`).
    static std::vector<float> steady(float amplitude, size_t frames = 512) { return std::vector<float>(frames * 2, amplitude); }
    void expectReleased() const {
        EXPECT_EQ(audio->liveTaps(), 0);
        EXPECT_EQ(audio->liveAggregates(), 0);
        EXPECT_EQ(audio->liveProcs(), 0);
    }
};

TEST_F(OutputMeterTest, EveryRefusedStepLeavesItsReasonAndNothingHeld) {
    using Step = ScriptedAudioSystem::Step;
    struct Case {
        const char* name;
        std::function<void(OutputMeterTest&)> arrange;
        std::string error;
        std::string warning;
    };
    const std::vector<Case> cases = {
        {"opt-in off", [](OutputMeterTest&) { UserDefaults::standard().setBool("dash.outputMeter", false); },
         "off \u2014 enable from VORN \u2192 SETUP \u00B7 Desk extras, or `vorn skin meter on`; the box follows the mic only until then",
         ""},
        {"plain look", [](OutputMeterTest&) { Theme::plain = true; }, "chrome is off (PLAIN or CASSETTE)", ""},
        {"cassette look", [](OutputMeterTest&) { Theme::cassette = true; }, "chrome is off (PLAIN or CASSETTE)", ""},
        {"no default output", [](OutputMeterTest& t) { t.audio->refuse(Step::defaultOutputDevice, -1); }, "no default output", ""},
        {"no UID", [](OutputMeterTest& t) { t.audio->refuse(Step::deviceUID, 2003332927); }, "no output UID", ""},
        {"an empty UID", [](OutputMeterTest& t) { t.audio->uid = ""; }, "no output UID", ""},
        {"tap refused", [](OutputMeterTest& t) { t.audio->refuse(Step::createProcessTap, -4); },
         "tap refused (-4) \u2014 System Audio Recording grant?", "dash meter: tap refused (-4)"},
        {"aggregate refused", [](OutputMeterTest& t) { t.audio->refuse(Step::createAggregateDevice, 1852797029); },
         "aggregate refused (1852797029)", "dash meter: aggregate refused (1852797029)"},
        {"no IO proc", [](OutputMeterTest& t) { t.audio->refuse(Step::createIOProc, 1); }, "io proc refused",
         "dash meter: io proc refused"},
        {"device does not start", [](OutputMeterTest& t) { t.audio->refuse(Step::startDevice, 1); }, "io proc refused",
         "dash meter: io proc refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new audio system and meter for each case, so that a refusal or an error text cannot
        // carry over. This is also why arrange takes the fixture: it has to reach the audio system
        // made here.
        audio = std::make_shared<ScriptedAudioSystem>();
        meter = OutputMeter::make(audio, loop);
        meter->onChange = [this] { ++changes; };
        changes = 0;
        Theme::plain = Theme::cassette = false;
        // The opt-in is switched on so that a case fails at its own step. It must precede
        // arrange(), since one case turns it off again.
        UserDefaults::standard().setBool("dash.outputMeter", true);
        c.arrange(*this);
        meter->tapStart();
        EXPECT_FALSE(meter->running());
        EXPECT_EQ(meter->lastError(), c.error);
        EXPECT_EQ(changes, 0) << "a failed start does not call onChange";
        expectReleased();
        if (!c.warning.empty()) EXPECT_NE(logText().find("W " + c.warning), std::string::npos) << logText();
    }
}

TEST_F(OutputMeterTest, RunningMeasuresTheTappedOutputAndStoppingPublishesSilence) {
    UserDefaults::standard().setBool("dash.outputMeter", true);
    meter->wanted = true;
    meter->tapStart();
    ASSERT_TRUE(meter->running());
    EXPECT_EQ(meter->lastError(), "");
    EXPECT_EQ(changes, 1);
    EXPECT_NE(logText().find("dash meter: following system output (scripted-output)"), std::string::npos);
    ASSERT_TRUE(audio->lastTap && audio->lastAggregate);
    EXPECT_EQ(audio->lastTap->name, "Vorn DASH voice meter");
    EXPECT_EQ(audio->lastAggregate->uid, "com.telvane.vorn.dash-meter");
    // The aggregate has to name both sides: the default output by its UID, and the tap by the uuid
    // in the tap's own description.
    EXPECT_EQ(audio->lastAggregate->subdevices, (std::vector<std::string>{"scripted-output"}));
    ASSERT_EQ(audio->lastAggregate->taps.size(), 1u);
    EXPECT_EQ(audio->lastAggregate->taps[0].uid, audio->lastTap->uuid);

    meter->tapStart();  // while running: nothing
    EXPECT_EQ(changes, 1);

    // An RMS of 0.126 reads 1: the first callback publishes 0.6 at once.
    ASSERT_TRUE(audio->push({steady(0.126f)}));
    loop.drain();
    // Each reading closes 0.6 of the gap to its target: 0 → 0.6 here, then 0.6 + 0.6 × 0.4 = 0.84
    // below.
    EXPECT_NEAR(VoiceLevel::level(Source::output), 0.6, 1e-6);
    // Buffers without data change nothing, even when a publication is due.
    clock->advance(0.05);
    // One buffer is empty and the other has 3 bytes, fewer than a 4-byte float. Neither uses up
    // the publication that is due, so the next real buffer is published without a further wait.
    ASSERT_TRUE(audio->pushBytes({{}, {1, 2, 3}}));
    loop.drain();
    EXPECT_NEAR(VoiceLevel::level(Source::output), 0.6, 1e-6);
    ASSERT_TRUE(audio->push({steady(0.126f)}));
    loop.drain();
    EXPECT_NEAR(VoiceLevel::level(Source::output), 0.84, 1e-6);
    ASSERT_TRUE(audio->push({steady(0.126f)}));  // measured, but within 1/30 s of the last publication
    loop.drain();
    EXPECT_NEAR(VoiceLevel::level(Source::output), 0.84, 1e-6) << "at most 30 publications a second";
    clock->advance(0.05);
    ASSERT_TRUE(audio->push({steady(0.126f)}));
    loop.drain();
    // The buffer that was held back still counted: it moved the value from 0.84 to 0.936
    // unpublished, and 0.936 + 0.6 × 0.064 = 0.9744. Had it been dropped, this would read 0.936.
    EXPECT_NEAR(VoiceLevel::level(Source::output), 0.9744, 1e-5);

    meter->tapStop();
    EXPECT_FALSE(meter->running());
    EXPECT_EQ(changes, 2);
    expectReleased();
    // Since this buffer finds no taker, the zero read below comes from the stop itself and not
    // from measured sound.
    EXPECT_FALSE(audio->push({steady(0.5f)})) << "no IO proc after a stop";
    loop.drain();
    EXPECT_EQ(VoiceLevel::level(Source::output), 0);
    meter->tapStop();  // stopped: nothing more
    EXPECT_EQ(changes, 2);
}

TEST_F(OutputMeterTest, TheOptInAndTheLooksStartAndStopIt) {
    meter->setEnabled(true);  // not wanted: stored, told, not started
    EXPECT_TRUE(UserDefaults::standard().boolFor("dash.outputMeter", false));
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(meter->running());

    meter->wanted = true;
    // The opt-in is already stored as on; calling again still starts the meter, now that it is
    // wanted.
    meter->setEnabled(true);
    EXPECT_TRUE(meter->running());

    Theme::plain = true;
    // Setting the flag directly tells nobody, so the test posts the notification itself. The same
    // one serves for both PLAIN and CASSETTE.
    NotificationCenter::defaultCenter().post(Theme::plainDidChange);
    loop.drain();
    EXPECT_FALSE(meter->running());
    Theme::plain = false;
    NotificationCenter::defaultCenter().post(Theme::plainDidChange);
    loop.drain();
    EXPECT_TRUE(meter->running()) << "leaving PLAIN restarts a wanted meter";

    meter->wanted = false;
    Theme::cassette = true;
    NotificationCenter::defaultCenter().post(Theme::plainDidChange);
    Theme::cassette = false;
    NotificationCenter::defaultCenter().post(Theme::plainDidChange);
    loop.drain();
    EXPECT_FALSE(meter->running()) << "an unwanted meter stays off";

    meter->wanted = true;
    meter->tapStart();
    ASSERT_TRUE(meter->running());
    // Withdrawing the opt-in stops the meter and frees its devices although wanted is still true.
    meter->setEnabled(false);
    EXPECT_FALSE(meter->running());
    expectReleased();
}

TEST_F(OutputMeterTest, AMeterThatGoesStopsItsDeviceFirst) {
    UserDefaults::standard().setBool("dash.outputMeter", true);
    meter->tapStart();
    ASSERT_TRUE(meter->running());
    // Drops the test's only reference. The counts are checked at once, with no tapStop() and no
    // drain, so the release has to happen during destruction; anything else that kept the meter
    // alive would make this fail.
    meter.reset();
    expectReleased();
    EXPECT_FALSE(audio->push({steady(0.5f)}));
}

}  // namespace
}  // namespace vorn::test
