/*
 * Runs the perf command verb by verb and checks both its JSON replies and what it does to the
 * layers of open windows. Each run takes a list of words and returns ok, a code and data; the data
 * is a census, a small object, or a usage string on refusal. Behind the command stand the shared
 * motion governor, the configuration file and the snapping callback, so effects outlive a single
 * command object and several tests make a new one for each call. The tests build windows with
 * loops, one-shots and emitters, run a verb, then read the layers, the log or the file.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/EmitterLayer.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/theme/PerfCommand.h"
#include "tests/Vorn/theme/EffectsFixture.h"

namespace vorn::test {
namespace {

// Marks a table row whose reply is only checked for its keys. The bare word is not valid JSON, so
// it cannot be mistaken for an exact reply.
constexpr char kCensus[] = "census";
// Kept in alphabetical order, because the JSON object is walked in sorted key order and the two
// lists are compared position by position. A new census key belongs at its sorted place.
const std::vector<std::string> kCensusKeys = {
    "layers", "motion", "one_shot_now", "paused", "repeating_animations", "running_by_window_key", "settled",
    "since_wake_s", "spectrum_hearing", "spectrum_on", "spectrum_zire", "still", "visible_windows"};

struct PerfCommandTest : EffectsHome {
    std::unique_ptr<AppConfig> config;
    std::vector<bool> snaps;

    PerfCommandTest() {
        config = std::make_unique<AppConfig>(home / "vorn.toml", loop);
        config->bootstrap();
    }
    // The configuration was built on the loop, which is a member of the base, so it has to go
    // before the base is torn down.
    ~PerfCommandTest() override { config.reset(); }

    // The callback records every switch in snaps and stores the default. The lines it returns come
    // back in the reply under "applied".
    PerfCommand command() {
        return PerfCommand(*config, [this](bool on) {
            snaps.push_back(on);
            UserDefaults::standard().setBool("snap.windows", on);
            return std::vector<std::string>{on ? "snapping on" : "snapping off"};
        });
    }
    std::string file() { return readWholeFile(home / "vorn.toml").value_or(""); }
};

// The assertion leaves only this helper, not the calling test, so the caller goes on to its next
// row after a failure.
void expectCensus(const nlohmann::json& data) {
    ASSERT_TRUE(data.is_object()) << data.dump();
    std::vector<std::string> keys;
    for (auto it = data.begin(); it != data.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, kCensusKeys);
}

TEST_F(PerfCommandTest, VerbsAnswerOrRefuseWithTheirUsage) {
    // Usages are compared as JSON strings, which is why the quotes are part of the text.
    const char* still = "\"usage: vorn perf still on|off|status\"";
    const char* fps = "\"usage: vorn perf fps <1-120|off> [WINDOW]\"";
    const char* beat = "\"usage: vorn perf beat <0.5-60|off>\"";
    const char* motion = "\"usage: vorn perf motion low|medium|high\"";
    struct Row {
        std::vector<std::string> args;
        bool ok;
        std::string data;  // exact JSON, or kCensus for the thirteen-key census
    };
    // Rows run in order on one command and some lean on earlier ones: a bare snap reports whatever
    // the last on or off left. Numbers must fill the whole word, so "30abc" and " 30" are refused.
    // The fps limits 1 and 120 are themselves accepted, as is 0.5 for beat. Case matters for "off"
    // but not for a motion level. A verb that lacks its value answers with the usage of still, not
    // its own. No window is open, hence the zero counts.
    const std::vector<Row> rows = {
        {{}, true, kCensus},
        {{"status"}, true, kCensus},
        {{"still", "status"}, true, kCensus},
        {{"still"}, true, kCensus},
        {{"motion"}, true, kCensus},
        {{"motion", "MED"}, true, kCensus},
        {{"motion", "fast"}, false, motion},
        {{"motion", " low"}, false, motion},
        {{"motion", ""}, false, motion},
        {{"fps", "0"}, false, fps},
        {{"fps", "121"}, false, fps},
        {{"fps", "0.99"}, false, fps},
        {{"fps", "nan"}, false, fps},
        {{"fps", "inf"}, false, fps},
        {{"fps", "30abc"}, false, fps},
        {{"fps", " 30"}, false, fps},
        {{"fps", ""}, false, fps},
        {{"fps", "OFF"}, false, fps},
        {{"fps", "off"}, true, R"({"capped":0,"fps":"off"})"},
        {{"fps", "120"}, true, R"({"capped":0,"fps":"120"})"},
        {{"fps", "1", "rails"}, true, R"({"capped":0,"fps":"1"})"},
        {{"fps", "29.97"}, true, R"({"capped":0,"fps":"29.97"})"},
        {{"beat", "0.4"}, false, beat},
        {{"beat", "60.01"}, false, beat},
        {{"beat", "-1"}, false, beat},
        {{"beat", "2hz"}, false, beat},
        {{"beat", "0.5"}, true, R"({"beat":"0.5"})"},
        {{"beat", "off"}, true, R"({"beat":"off"})"},
        {{"solo", "blink"}, true, R"({"kept_by_window":{},"paused_layers":0,"solo":"blink"})"},
        {{"solo", "off"}, true, R"({"solo":null})"},
        {{"steppers", "on"}, true, kCensus},
        {{"fps"}, false, still},
        {{"beat"}, false, still},
        {{"solo"}, false, still},
        {{"steppers"}, false, still},
        {{"bogus"}, false, still},
        {{"still", "bogus"}, false, still},
        {{"on"}, true, kCensus},
        {{"still", "off"}, true, kCensus},
        {{"snap", "on"}, true, R"({"applied":["snapping on"],"snap":true})"},
        {{"snap"}, true, R"({"snap":true})"},
        {{"snap", "maybe"}, true, R"({"snap":true})"},
        {{"snap", "off"}, true, R"({"applied":["snapping off"],"snap":false})"},
        {{"snap"}, true, R"({"snap":false})"},
    };
    PerfStill::setLevel(MotionLevel::low);
    auto perf = command();
    for (const auto& row : rows) {
        std::string shown;
        for (const auto& a : row.args) shown += "[" + a + "]";
        SCOPED_TRACE("perf " + shown);
        auto reply = perf.run(row.args);
        EXPECT_EQ(reply.ok, row.ok);
        EXPECT_EQ(reply.code, row.ok ? 0 : 2);
        // Parsing without exceptions turns a malformed reply into a discarded value, so the
        // failure can show the raw text.
        auto data = nlohmann::json::parse(reply.data, nullptr, false);
        ASSERT_FALSE(data.is_discarded()) << reply.data;
        if (row.data == kCensus) expectCensus(data);
        else EXPECT_EQ(data, nlohmann::json::parse(row.data)) << reply.data;
    }
    // Two calls for five snap rows: the bare ones and "maybe" only report the state.
    EXPECT_EQ(snaps, (std::vector<bool>{true, false}));
}

TEST_F(PerfCommandTest, MotionWritesTheConfigurationOnlyForALevelItKnows) {
    auto perf = command();
    PerfStill::setLevel(MotionLevel::low);
    // A refusal must leave no trace: neither the level in force nor the file may change, not even
    // by an empty section.
    auto refused = perf.run({"motion", "fastest"});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(PerfStill::level(), MotionLevel::low);
    EXPECT_EQ(file().find("[perf]"), std::string::npos);

    // The short, upper-case form is accepted, but the file, the reply and the log all carry the
    // full name "medium".
    auto reply = perf.run({"motion", "MED"});
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(PerfStill::level(), MotionLevel::medium);
    EXPECT_NE(file().find("motion = \"medium\""), std::string::npos) << file();
    EXPECT_EQ(nlohmann::json::parse(reply.data)["motion"], "medium");
    EXPECT_EQ(config->effective().motion, MotionLevel::medium);
    EXPECT_EQ(logCount("motion: medium"), 1u);
}

TEST_F(PerfCommandTest, TheCensusCountsLoopsOneShotsAndEmittersPerWindow) {
    // Six layers in all: the window's root, two loops, two fades and the emitter. Both loops count
    // as repeating, but only the one still moving appears under its window and key.
    Layer& root = window("Board");
    animated(root, loopAnimation(), "pulse");
    auto fade = BasicAnimation::make("opacity");
    fade->duration = 12.5;
    animated(root, fade, "fade");
    auto frozen = animated(root, loopAnimation(), "pulse");
    frozen->speed = 0;
    auto frozenFade = animated(root, fade, "fade");  // a one-shot on a stopped layer counts nowhere
    frozenFade->speed = 0;
    // An emitter counts as running without carrying an animation, and therefore not among the
    // repeating ones.
    root.addSublayer(EmitterLayer::make());
    PerfStill::setSpectrumFlags({[] { return true; }, [] { return false; }});
    // 3.7 s is well short of the fade's 12.5 s, so the one-shot is still in flight when the census
    // is taken.
    loop.advance(3.7);

    auto data = nlohmann::json::parse(command().run({}).data);
    EXPECT_EQ(data["visible_windows"], 1);
    EXPECT_EQ(data["layers"], 6);
    EXPECT_EQ(data["repeating_animations"], 2);
    EXPECT_EQ(data["paused"], 1);
    EXPECT_EQ(data["running_by_window_key"],
              nlohmann::json({{"Board \u00B7 pulse", 1}, {"Board \u00B7 emitter", 1}}));
    EXPECT_EQ(data["one_shot_now"], nlohmann::json({{"Board \u00B7 fade \u00B7 12.50s", 1}}));
    EXPECT_EQ(data["spectrum_hearing"], true);
    EXPECT_EQ(data["spectrum_on"], false);
    EXPECT_EQ(data["motion"], "medium");
    EXPECT_EQ(data["since_wake_s"], 0);  // the census is the first use of the wake clock
    // 2.9 s is reported as 2: whole seconds, cut off and not rounded. The second census comes from
    // a new command object, so the wake clock is not kept in the command.
    loop.advance(2.9);
    EXPECT_EQ(nlohmann::json::parse(command().run({}).data)["since_wake_s"], 2);
}

TEST_F(PerfCommandTest, FpsCapsLoopsOfTheNamedWindowsAndOffRestoresTheDefaultRange) {
    Layer& rails = window("VORN\u00B7RAILS");
    Layer& console = window("VORN\u00B7CONSOLE");
    auto railLoop = animated(rails, loopAnimation(), "pulse");
    auto consoleLoop = animated(console, loopAnimation(), "pulse");
    animated(console, BasicAnimation::make("opacity"), "fade");

    // The name matches part of a title whatever its case: "Rails" finds VORN·RAILS and leaves the
    // console alone.
    auto reply = nlohmann::json::parse(command().run({"fps", "30", "Rails"}).data);
    EXPECT_EQ(reply, nlohmann::json({{"capped", 1}, {"fps", "30"}}));
    // The lowest rate is half the cap but not under 1: 30 gives 15, while 1.5 would give 0.75 and
    // is raised to 1 further down.
    EXPECT_EQ(railLoop->animation("pulse")->preferredFrameRateRange, (FrameRateRange{15, 30, 30}));
    EXPECT_TRUE(consoleLoop->animation("pulse")->preferredFrameRateRange.isDefault());
    EXPECT_NE(logText().find("perf: 1 loop(s) capped at 30 fps (only Rails)"), std::string::npos);

    // Without a window name the console's loop is capped too. Its fade is not a loop and is
    // missing from the count of 2 that follows.
    command().run({"fps", "1.5"});
    EXPECT_EQ(consoleLoop->animation("pulse")->preferredFrameRateRange, (FrameRateRange{1, 1.5, 1.5}));
    reply = nlohmann::json::parse(command().run({"fps", "off"}).data);
    EXPECT_EQ(reply["capped"], 2);
    EXPECT_TRUE(railLoop->animation("pulse")->preferredFrameRateRange.isDefault());
    // The line break right after "rate" shows that no window suffix is added when no name was
    // given.
    EXPECT_NE(logText().find("perf: 2 loop(s) capped at the display rate\n"), std::string::npos);
}

TEST_F(PerfCommandTest, SoloKeepsLayersWithTheKeyAndOffResumesTheRest) {
    Layer& board = window("Board");
    auto blink = animated(board, loopAnimation(), "blink");
    auto pulse = animated(board, loopAnimation(2), "pulse");
    auto emitter = EmitterLayer::make();
    board.addSublayer(emitter);
    loop.advance(0.5);
    double before = pulse->presentation(currentMediaTime())->opacity;

    // The loop under another key and the emitter, which has no key at all, make up the two paused
    // layers.
    auto reply = nlohmann::json::parse(command().run({"solo", "blink"}).data);
    EXPECT_EQ(reply, nlohmann::json({{"solo", "blink"}, {"paused_layers", 2}, {"kept_by_window", {{"Board", 1}}}}));
    EXPECT_EQ(blink->speed, 1);
    EXPECT_EQ(pulse->speed, 0);
    EXPECT_EQ(emitter->speed, 0);
    PerfStill::wake("change");  // a wake does not undo a solo
    EXPECT_EQ(pulse->speed, 0);

    // The three seconds spent paused must not count. The loop stood at 0.75 after its first half
    // second; had time run on, 3.5 s into a 2 s loop would show 0.25.
    loop.advance(3);
    reply = nlohmann::json::parse(command().run({"solo", "off"}).data);
    EXPECT_EQ(reply, nlohmann::json({{"solo", nullptr}}));
    EXPECT_EQ(pulse->speed, 1);
    EXPECT_EQ(emitter->speed, 1);
    EXPECT_NEAR(pulse->presentation(currentMediaTime())->opacity, before, 1e-9);
    EXPECT_NE(logText().find("perf: solo off"), std::string::npos);
}

TEST_F(PerfCommandTest, TheBeatLampBlinksAtTheRateAndGoesWithOffOrItsWindow) {
    Layer& first = window("Board");
    Layer& target = window("DERODADODE pane");
    // The lamp goes to the second window, picked by its title and not by being first.
    command().run({"beat", "2"});
    EXPECT_EQ(first.sublayers().size(), 0u);
    ASSERT_EQ(target.sublayers().size(), 1u);
    auto lamp = target.sublayers()[0];
    EXPECT_EQ(lamp->frame(), CGRect(24, 24, 10, 10));
    EXPECT_EQ(lamp->cornerRadius, 5);
    EXPECT_EQ(lamp->opacity, 1);
    // At rate 2 the lamp is dim after half a second and bright after a whole one. The rate thus
    // counts changes of state, not full cycles of on and off.
    loop.advance(0.5);
    EXPECT_EQ(lamp->opacity, 0.2);
    loop.advance(0.5);
    EXPECT_EQ(lamp->opacity, 1);
    EXPECT_NE(logText().find("perf: beat lamp at 2 Hz in DERODADODE pane"), std::string::npos);

    command().run({"beat", "off"});
    EXPECT_EQ(target.sublayers().size(), 0u);
    // Off has to stop the timer as well as remove the lamp, or it would go on ticking for nothing.
    EXPECT_EQ(loop.timerCount(), 0u);

    command().run({"beat", "4"});
    // Held weakly so the window's layer tree is the only owner known to the test. Clearing the
    // windows also ends the references first and target, which must not be used after it.
    std::weak_ptr<Layer> weak = target.sublayers().at(0);
    windows.clear();
    EXPECT_TRUE(weak.expired()) << "the beat must not keep a closed window's lamp alive";
    loop.advance(1);  // late ticks do nothing
}

}  // namespace
}  // namespace vorn::test
