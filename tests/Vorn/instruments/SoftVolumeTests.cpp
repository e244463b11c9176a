#include "Vorn/instruments/SoftVolume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "Platform/audio/ScriptedVolumeAudio.h"
#include "Platform/desk/SystemDefinedEvent.h"
#include "tests/Vorn/instruments/InstrumentsHome.h"
#include "tests/Vorn/windows/PostWhileLooping.h"

namespace vorn::test {
namespace {

using Step = ScriptedVolumeAudio::Step;
using Change = VolumeAudioSystem::Change;

struct Shown {
    float level;
    bool muted;
    std::optional<std::string> error;
};

// The controller over a scripted audio system: "HDMI" without a volume control is the default
// output, "Speakers" with one is beside it.
struct SoftVolumeTest : InstrumentsHome {
    std::shared_ptr<ScriptedVolumeAudio> audio = std::make_shared<ScriptedVolumeAudio>();
    std::optional<int> preflight = 0;
    std::optional<bool> requestAnswer = true;  // none: the request function is missing
    int requests = 0;
    std::vector<Shown> shown;
    std::unique_ptr<SoftVolume> sv;

    SoftVolumeTest() {
        desk->setTrusted(true);
        audio->devices = {{41, "hdmi-0", "HDMI", false, false}, {42, "spk", "Speakers", true, true}};
        audio->defaultDevice = 41;
    }
    ~SoftVolumeTest() override { sv.reset(); }

    SoftVolume& make() {
        SoftVolume::Services s;
        s.audio = audio;
        s.loop = &loop;
        s.defaults = &UserDefaults::standard();
        s.consent.preflight = [this] { return preflight; };
        s.consent.request = [this](std::function<void(bool)> done) {
            ++requests;
            if (!requestAnswer) return false;
            bool answer = *requestAnswer;
            if (answer) preflight = 0;  // the system remembers the grant
            std::thread([done, answer] { done(answer); }).detach();
            return true;
        };
        s.overlay = [this](float level, bool muted, const std::optional<std::string>& error) {
            shown.push_back({level, muted, error});
        };
        s.pid = 4242;
        sv = std::make_unique<SoftVolume>(s);
        return *sv;
    }
    // Lets queued path work and answers arrive.
    void settle() {
        for (int i = 0; i < 50; ++i) {
            sv->waitForAudioQueue();
            loop.drain();
            if (!sv->starting()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sv->waitForAudioQueue();
        loop.drain();
    }
    CGEventRef key(SoftVolumeRules::Key k, bool down, CGEventFlags flags = 0) {
        return CGEventCreateSystemDefined(8, SoftVolumeRules::data1Of(k, down), flags);
    }
};

TEST_F(SoftVolumeTest, HoldsAnOutputWithoutVolumeAndSetsLevels) {
    SoftVolume& v = make();
    v.reevaluate();
    ASSERT_TRUE(v.fixedOutput());
    EXPECT_EQ(v.fixedOutput()->name, "HDMI");
    EXPECT_TRUE(logged("soft volume: HDMI has no volume control \u2014 Vorn holds it (100 %)"));
    EXPECT_TRUE(v.keysCaught());
    EXPECT_FALSE(v.running());  // full level, never engaged: nothing tapped

    struct Case {
        float in, level;
        int percent;
    };
    const Case cases[] = {{0.51f, 33.0f / 64, 52}, {1.2f, 1.0f, 100}, {-0.3f, 0.0f, 0},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(v.set(c.in, true));
        EXPECT_FLOAT_EQ(v.level(), c.level);
        EXPECT_EQ(v.status()["percent"], c.percent);
    }
    settle();
    EXPECT_TRUE(v.running());  // the first change started the path
    EXPECT_TRUE(UserDefaults::standard().boolFor("softVolume.engaged", false));
    EXPECT_TRUE(logged("soft volume: scaling HDMI in software"));
    EXPECT_EQ(UserDefaults::standard().number("softVolume.level.hdmi-0"), 0.0);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_FLOAT_EQ(shown[0].level, 33.0f / 64);

    // Gain law and mute.
    v.set(0.5f, true);
    EXPECT_FLOAT_EQ(v.gainTarget(), 0.125f);
    v.toggleMute();
    EXPECT_FLOAT_EQ(v.gainTarget(), 0.0f);
    EXPECT_TRUE(shown.back().muted);
    v.nudge(1.0f / 16);  // any step unmutes
    EXPECT_FALSE(v.muted());
    EXPECT_FLOAT_EQ(v.level(), 0.5625f);

    // The path scales what the tap delivers, and the status takes the peak once.
    auto out = audio->push({{0.5f, -0.8f, 0.5f, -0.8f}}, 2, 1, 2, 2);
    ASSERT_TRUE(out);
    EXPECT_FLOAT_EQ((*out)[0][0], 0.5f);  // the first buffer ramps from full gain
    out = audio->push({{0.5f, -0.8f, 0.5f, -0.8f}}, 2, 1, 2, 2);
    EXPECT_FLOAT_EQ((*out)[0][0], 0.5f * SoftVolumeRules::gain(0.5625f, false));  // the next starts at the target
    auto s = v.status();
    EXPECT_FLOAT_EQ(s["tap_peak_since_last_read"].get<float>(), 0.8f);
    EXPECT_EQ(v.status()["tap_peak_since_last_read"], 0.0);
    audio->push({{0.3f, 0.3f}}, 2, 1, 2, 1);
    EXPECT_FLOAT_EQ(v.statusPeek()["tap_peak_since_last_read"].get<float>(), 0.3f);  // the doctor's read
    EXPECT_FLOAT_EQ(v.status()["tap_peak_since_last_read"].get<float>(), 0.3f);
    EXPECT_EQ(s["holding"], "HDMI");
    EXPECT_EQ(s["grant"], "allowed");
    EXPECT_EQ(s["error"], "");
    EXPECT_EQ(s["enabled"], true);
}

TEST_F(SoftVolumeTest, StandsDownForOutputsWithTheirOwnVolume) {
    audio->defaultDevice = 42;
    SoftVolume& v = make();
    v.reevaluate();
    EXPECT_FALSE(v.fixedOutput());
    EXPECT_FALSE(logged("has its own volume"));  // nothing held before, nothing changed
    EXPECT_FALSE(v.set(0.5f, true));
    EXPECT_FALSE(v.toggleMute());
    EXPECT_FALSE(v.nudge(0.1f));
    EXPECT_TRUE(shown.empty());
    EXPECT_FALSE(v.keysCaught());
    EXPECT_TRUE(v.status()["holding"].is_null());
    EXPECT_TRUE(v.status()["tap_peak_since_last_read"].is_null());
    // A settable mute alone counts as a volume of its own.
    audio->devices[0].muteSettable = true;
    audio->defaultDevice = 41;
    v.reevaluate();
    EXPECT_FALSE(v.fixedOutput());
    // No default output at all: nothing held, nothing logged.
    audio->defaultDevice = 0;
    v.reevaluate();
    EXPECT_FALSE(v.fixedOutput());
}

TEST_F(SoftVolumeTest, VolumeKeys) {
    SoftVolume& v = make();
    v.reevaluate();
    v.set(0.5f, true);
    using K = SoftVolumeRules::Key;
    EXPECT_TRUE(v.handleKey(key(K::soundUp, true, kCGEventFlagMaskAlternate | kCGEventFlagMaskShift)));
    EXPECT_FLOAT_EQ(v.level(), 0.5f + 1.0f / 64);
    EXPECT_TRUE(v.handleKey(key(K::soundDown, true)));
    EXPECT_FLOAT_EQ(v.level(), 0.5f + 1.0f / 64 - 1.0f / 16);
    EXPECT_TRUE(v.handleKey(key(K::soundUp, false)));  // key-up: swallowed, no change
    EXPECT_FLOAT_EQ(v.level(), 0.5f + 1.0f / 64 - 1.0f / 16);
    EXPECT_TRUE(v.handleKey(key(K::mute, true)));
    EXPECT_TRUE(v.muted());
    // Brightness and other system-defined events pass.
    EXPECT_FALSE(v.handleKey(CGEventCreateSystemDefined(8, int64_t(2) << 16 | 0x0A << 8, 0)));
    EXPECT_FALSE(v.handleKey(CGEventCreateSystemDefined(7, SoftVolumeRules::data1Of(K::soundUp, true), 0)));
    // Through the desk's tap: a posted key is caught and swallowed.
    float before = v.level();
    postWhileLooping(*desk, loop, key(K::soundUp, true));
    EXPECT_FLOAT_EQ(v.level(), before + 1.0f / 16);
}

TEST_F(SoftVolumeTest, EvaluationsDebounceAndComeBack) {
    SoftVolume& v = make();
    v.reevaluate();
    v.set(0.5f, true);
    settle();
    ASSERT_TRUE(v.running());
    EXPECT_EQ(v.watched(), 41u);
    // The same output under a new id: stop, move the listeners, rebuild 5 s later.
    audio->devices[0].id = 51;
    audio->defaultDevice = 51;
    audio->notify(Change::devices);
    audio->notify(Change::defaultOutput);
    advance(0.4);
    EXPECT_EQ(v.watched(), 41u);  // debounced
    advance(0.2);
    EXPECT_EQ(v.watched(), 51u);
    settle();
    // The old path is torn down before a new one is built; engaged and below full level, the path
    // comes back by itself (how soon it is running again depends on the audio queue).
    const std::vector<std::string> rebuilt = {"tap", "aggregate", "ioproc", "start",
                                              "stop", "destroy ioproc", "destroy aggregate", "destroy tap",
                                              "tap", "aggregate", "ioproc", "start"};
    EXPECT_EQ(audio->steps(), rebuilt);
    EXPECT_TRUE(v.running());
    advance(5.0);
    settle();
    EXPECT_TRUE(logged("soft volume: rebuilding the path (HDMI came back)"));
    EXPECT_TRUE(v.running());
}

TEST_F(SoftVolumeTest, EngagedAtFullLevelStartsNothing) {
    UserDefaults::standard().setBool("softVolume.engaged", true);
    SoftVolume& v = make();
    v.reevaluate();
    settle();
    EXPECT_FALSE(v.running());
    EXPECT_TRUE(audio->steps().empty());
    // Below full level it starts by itself at launch.
    UserDefaults::standard().setNumber("softVolume.level.hdmi-0", 0.25);
    sv.reset();
    SoftVolume& w = make();
    w.reevaluate();
    settle();
    EXPECT_TRUE(w.running());
    EXPECT_FALSE(logged("came back"));  // no rebuild at the first evaluation
}

TEST_F(SoftVolumeTest, FormatChangesAndTheRebuildCap) {
    SoftVolume& v = make();
    v.reevaluate();
    v.set(0.5f, true);
    settle();
    ASSERT_TRUE(v.running());
    advance(2.0);
    audio->notify(Change::sampleRate, 41);  // 2 s after the build: its own echo
    advance(1.5);
    settle();
    EXPECT_FALSE(logged("rebuilding the path"));
    advance(0.5);
    audio->notify(Change::streamConfiguration, 41);  // 4 s after: a rebuild 1 s later
    advance(0.9);
    EXPECT_FALSE(logged("rebuilding the path"));
    advance(0.2);
    settle();
    EXPECT_TRUE(logged("soft volume: rebuilding the path (its audio format changed)"));
    // Two more run; the fourth within the minute is refused and tried once the window frees.
    v.rebuildSoon("asked", 0);
    advance(0.1);
    settle();
    v.rebuildSoon("asked", 0);
    advance(0.1);
    settle();
    v.rebuildSoon("late", 0);
    advance(0.1);
    settle();
    EXPECT_TRUE(logged("soft volume: 3 rebuilds this minute \u2014 holding (late)"));
    EXPECT_FALSE(logged("rebuilding the path (late)"));
    advance(60);
    settle();
    EXPECT_TRUE(logged("rebuilding the path (late)"));
    EXPECT_TRUE(v.running());
    // A rebuild while not running does nothing.
    v.setEnabled(false);
    EXPECT_FALSE(v.running());
    EXPECT_FALSE(v.keysCaught());
    v.rebuildSoon("idle", 0);
    advance(0.1);
    EXPECT_FALSE(logged("rebuilding the path (idle)"));
    EXPECT_TRUE(logged("soft volume: HDMI has its own volume \u2014 standing down"));
    settle();
    EXPECT_EQ(audio->liveObjects(), 0);
}

TEST_F(SoftVolumeTest, Grants) {
    struct Case {
        std::optional<int> preflight;
        std::optional<bool> request;
        bool running;
        int requests;
        std::string error, grant;
    };
    const Case cases[] = {
        {0, true, true, 0, "", "allowed"},
        {1, true, false, 0,
         "Vorn may not record system audio \u2014 allow it in Privacy & Security \u203A Screen & System Audio Recording",
         "denied"},
        {2, true, true, 1, "", "allowed"},  // granted on request: the system now says so
        {2, false, false, 1, "System Audio Recording not allowed \u2014 volume stays fixed", "unknown"},
        {std::nullopt, std::nullopt, false, 1, "System Audio Recording not allowed \u2014 volume stays fixed", "unknown"},
    };
    for (const auto& c : cases) {
        preflight = c.preflight;
        requestAnswer = c.request;
        requests = 0;
        shown.clear();
        sv.reset();
        SoftVolume& v = make();
        v.reevaluate();
        v.set(0.5f, true);
        settle();
        SCOPED_TRACE(c.grant + " " + c.error);
        EXPECT_EQ(v.running(), c.running);
        EXPECT_EQ(requests, c.requests);
        EXPECT_EQ(v.lastError(), c.error);
        EXPECT_EQ(v.status()["grant"], c.grant);
        if (!c.error.empty()) {
            ASSERT_FALSE(shown.empty());
            EXPECT_EQ(shown.back().error.value_or(""), c.error);
        }
        v.setEnabled(false);
        settle();
        UserDefaults::standard().setBool("softVolume.disabled", false);
    }
}

TEST_F(SoftVolumeTest, BuildRefusalsTearDownInOrder) {
    struct Case {
        Step step;
        OSStatus code;
        std::string error;
        std::vector<std::string> steps;
    };
    const Case cases[] = {
        {Step::createProcessTap, -50,
         "tap refused (-50) \u2014 allow Vorn under Privacy & Security \u203A Screen & System Audio Recording", {}},
        {Step::createAggregateDevice, -50, "aggregate refused (-50)", {"tap", "destroy tap"}},
        {Step::createIOProc, -1, "io proc refused", {"tap", "aggregate", "destroy aggregate", "destroy tap"}},
        {Step::startDevice, -1, "io proc refused",
         {"tap", "aggregate", "ioproc", "stop", "destroy ioproc", "destroy aggregate", "destroy tap"}},
    };
    for (const auto& c : cases) {
        audio = std::make_shared<ScriptedVolumeAudio>();
        audio->devices = {{41, "hdmi-0", "HDMI", false, false}};
        audio->defaultDevice = 41;
        audio->refuse(c.step, c.code);
        shown.clear();
        sv.reset();
        SoftVolume& v = make();
        v.reevaluate();
        v.set(0.5f, true);
        settle();
        SCOPED_TRACE(c.error);
        EXPECT_FALSE(v.running());
        EXPECT_EQ(v.lastError(), c.error);
        EXPECT_TRUE(logged("soft volume: " + c.error));
        EXPECT_EQ(audio->steps(), c.steps);
        EXPECT_EQ(audio->liveObjects(), 0);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().error.value_or(""), c.error);
    }
    // Without a process object for the application nothing is tapped.
    audio->refuse(Step::createIOProc, 0);
    audio->refuse(Step::processObject, 1);
    sv.reset();
    SoftVolume& v = make();
    v.reevaluate();
    v.set(0.5f, true);
    settle();
    EXPECT_EQ(v.lastError(), "Vorn has no Core Audio process object \u2014 cannot leave itself out of the tap");
}

// The controller the application shares belongs to the main loop and the defaults in force: a
// process that installs another loop and home after it was first made (as each test does) gets one
// that reads and writes that home's defaults and times on that loop.
TEST(SoftVolumeShared, FollowsTheMainLoopAndTheDefaultsInForce) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir home{"vorn-sv"};
        ScopedEnv env{"HOME", home.path()};
        auto clock = std::make_shared<ManualClock>(1000.0);
        RunLoop loop{clock};
        RunLoop::setMain(&loop);
        UserDefaults::resetStandard();
        auto audio = std::make_shared<ScriptedVolumeAudio>();
        audio->devices = {{41, "hdmi-0", "HDMI", false, false}};
        audio->defaultDevice = 41;
        VolumeAudioSystem::setShared(audio);

        SoftVolume& sv = SoftVolume::shared();
        EXPECT_TRUE(sv.enabled()) << "a fresh home has the feature on";
        sv.setEnabled(false);
        EXPECT_TRUE(UserDefaults::standard().boolFor("softVolume.disabled", false)) << "written to this home";
        sv.rebuildSoon("test", 1);  // a timer on this round's loop
        clock->advance(2);
        loop.drain();

        RunLoop::setMain(nullptr);
        UserDefaults::resetStandard();
        VolumeAudioSystem::setShared(nullptr);
    }
}

}  // namespace
}  // namespace vorn::test
