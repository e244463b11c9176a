/*
 * Runs the words of the `volume` command against a real SoftVolume whose audio devices are
 * scripted, and checks the reply codes and the JSON they carry. The fixture wires the device list,
 * the loop and a fixed consent answer into SoftVolume and reevaluates it once before the test
 * body. The test is one continuous session on that object, so each expected level or refusal
 * depends on the words run before it.
 */
#include "Vorn/control/VolumeCommand.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/audio/ScriptedVolumeAudio.h"
#include "Vorn/instruments/SoftVolume.h"
#include "tests/Vorn/instruments/InstrumentsHome.h"

namespace vorn::test {
namespace {

struct SoftVolumeCommandTest : InstrumentsHome {
    std::shared_ptr<ScriptedVolumeAudio> audio = std::make_shared<ScriptedVolumeAudio>();
    std::unique_ptr<SoftVolume> sv;
    SoftVolumeCommandTest() {
        audio->devices = {{41, "hdmi-0", "HDMI", false, false}, {42, "spk", "Speakers", true, false}};
        audio->defaultDevice = 41;
        SoftVolume::Services s;
        s.audio = audio;
        s.loop = &loop;
        s.defaults = &UserDefaults::standard();
        s.consent.preflight = [] { return std::optional<int>(0); };
        s.pid = 1;
        sv = std::make_unique<SoftVolume>(s);
        sv->reevaluate();
    }
    // Released here, while the audio object and the base's loop, which Services points to by
    // address, still exist.
    ~SoftVolumeCommandTest() override { sv.reset(); }
    CommandResult run(std::vector<std::string> words) { return VolumeCommand::run(words, *sv); }
    static nlohmann::json data(const CommandResult& r) { return nlohmann::json::parse(r.data); }
};

TEST_F(SoftVolumeCommandTest, Words) {
    struct Case {
        std::vector<std::string> words;
        int code;
        std::optional<int> percent;
    };
    const Case cases[] = {
        {{}, 0, 100},          {{"status"}, 0, 100}, {{"50"}, 0, 50},  {{"down"}, 0, 44}, {{"up"}, 0, 50},
        {{"0"}, 0, 0},         {{"100"}, 0, 100},     {{"33.3"}, 0, 33}, {{"101"}, 2, {}}, {{"-1"}, 2, {}},
        {{"loud"}, 2, {}},     {{"5x"}, 2, {}},       {{"."}, 2, {}},
    };
    // The rows cannot be reordered: "50" sets the level from which "down" gives 44 and "up"
    // returns to 50.
    for (const auto& c : cases) {
        auto r = run(c.words);
        EXPECT_EQ(r.code, c.code) << (c.words.empty() ? "" : c.words[0]);
        // Refused rows have no percent because their data is a plain usage string, not an object.
        if (c.percent) {
            EXPECT_EQ(data(r)["percent"], *c.percent);
        }
    }
    EXPECT_EQ(data(run({"loud"})), "usage: vorn volume [status|up|down|mute|0-100|on|off|restart]");
    // The same word twice: `mute` toggles, so the second call unmutes.
    EXPECT_EQ(data(run({"mute"}))["muted"], true);
    EXPECT_EQ(data(run({"mute"}))["muted"], false);
    EXPECT_EQ(data(run({"status"}))["holding"], "HDMI");

    // Not running: restart is refused; running: it is scheduled.
    sv->set(1.0f, true);
    sv->waitForAudioQueue();
    loop.drain();
    ASSERT_TRUE(sv->running());
    EXPECT_EQ(run({"restart"}).code, 0);
    EXPECT_EQ(run({"off"}).code, 0);
    auto r = run({"restart"});
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(data(r), "soft volume is not running \u2014 nothing to rebuild");
    // Off: nothing is held, so levels have nothing to act on.
    for (const char* w : {"up", "down", "mute", "40"}) {
        auto refused = run({w});
        // Code 4, not the usage code 2: the words are well formed, but the state refuses them.
        EXPECT_EQ(refused.code, 4) << w;
        EXPECT_EQ(data(refused), "the output has its own volume control (or soft volume is off) \u2014 nothing to do");
    }
    EXPECT_EQ(data(run({"on"}))["holding"], "HDMI");
}

}  // namespace
}  // namespace vorn::test
