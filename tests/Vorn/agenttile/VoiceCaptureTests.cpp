// Push-to-talk in the agent tile against the stand-in voice tool on the manual clock: a held pill
// captures until release, a click to the first pause, a second click finishes early; the words land in
// HAIL and go after 1.5 s unless the user types or switches tabs; troubles, Esc, the silence warning,
// the level bus and the control socket's preview.
#include <unistd.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/ui/URLOpener.h"
#include "Vorn/agenttile/HailField.h"
#include "Vorn/agenttile/LinkTile.h"
#include "Vorn/theme/VoiceLevel.h"
#include "Vorn/voice/MicPermission.h"
#include "Vorn/voice/MicPill.h"
#include "Vorn/voice/VoiceFixture.h"

namespace vorn {
namespace {

using Mode = PushToTalk::Mode;
using State = MicPill::State;

const std::string kRunTests = R"({"event":"utterance","text":"run the tests"})";

struct VoiceGhostClipMic : test::VoiceFixture {
    std::shared_ptr<LinkTile> tile;
    std::vector<std::string> typed;

    void SetUp() override {
        VoiceFixture::SetUp();
        UserDefaults::standard().setJson("hail.undoSeconds", 0);
        URLOpener::reset();
        VoiceLevel::resetForTesting();
        tile = LinkTile::make();
        tile->sessions.push_back(tab("FIX", AgentHost::holder("0a1b2c3d")));
        tile->sessions.push_back(tab("TMUX", AgentHost::other("tmux")));
        tile->onHailHolder = [this](const std::string& id, const std::string& text) {
            typed.push_back(id + " " + text);
            return true;
        };
    }
    void TearDown() override {
        tile->close();
        tile.reset();
        VoiceLevel::resetForTesting();
        VoiceFixture::TearDown();
    }
    static LinkTile::Session tab(const std::string& name, AgentHost host) {
        LinkTile::Session s;
        s.pid = name == "FIX" ? int64_t(getppid()) : int64_t(getpid());
        s.name = name;
        s.host = std::move(host);
        return s;
    }
    void later(double seconds) {
        clock->advance(seconds);
        loop.runOnce(0);
    }
    bool ended() {
        return pump([&] { return !tile->talk().input().listening() && tile->talk().mode() == Mode::idle; });
    }
};

// Hold: capture until release, the pill transcribing in between; the words are sent 1.5 s after they
// land, with the tab names and the tile's words as the voice tool's context.
TEST_F(VoiceGhostClipMic, HoldCapturesUntilReleaseThenSendsAfterThePause) {
    test::ScopedEnv s("GORB_SCRIPT", script("during", {kRunTests}));
    tile->talk().micDown();
    ASSERT_TRUE(tile->talk().input().listening()) << tile->placeholder;
    EXPECT_EQ(tile->talk().mode(), Mode::zire);
    EXPECT_EQ(tile->talk().pill().state(), State::listening);
    EXPECT_EQ(tile->placeholder, "LISTENING\u2026 RELEASE TO SEND \u00B7 ESC CANCELS");
    tile->talk().micUp(2.0);
    EXPECT_EQ(tile->talk().mode(), Mode::idle);
    EXPECT_EQ(tile->talk().pill().state(), State::transcribing);
    ASSERT_TRUE(ended());
    EXPECT_EQ(tile->talk().pill().state(), State::rest);
    EXPECT_EQ(tile->hailText(), "run the tests");
    EXPECT_EQ(tile->placeholder, "SENDING IN 1.5 S \u00B7 TYPE TO EDIT");
    later(1.4);
    EXPECT_TRUE(typed.empty());
    later(0.2);
    EXPECT_EQ(typed, std::vector<std::string>{"0a1b2c3d run the tests"});
    EXPECT_EQ(tile->hailText(), "");

    const auto r = runs();
    ASSERT_FALSE(r.empty());
    EXPECT_NE(r.back().find("--context FIX, TMUX, Vorn, DERODADODE, ZADUD-ARID, BRIDGE, HAIL, kesp, gorb, quon, vell, "
                            "tollo, sorlet, drane"),
              std::string::npos)
        << r.back();
}

// Click: the capture runs to the first pause by itself; dictation into a field with text appends after
// one blank; typing before the send cancels it, and so does a tab switch.
TEST_F(VoiceGhostClipMic, ClickListensToThePauseAndEditsOrSwitchesCancelTheSend) {
    test::ScopedEnv s("GORB_SCRIPT", script("during", {kRunTests}));
    for (bool bySwitch : {false, true}) {
        SCOPED_TRACE(bySwitch ? "tab switch" : "typing");
        tile->switchTo(0);
        tile->setHailText("  please \n");
        tile->talk().micDown();
        tile->talk().micUp(0.1);
        EXPECT_EQ(tile->talk().mode(), Mode::toggle);
        EXPECT_TRUE(tile->talk().input().takeFirstUtterance);
        EXPECT_EQ(tile->placeholder, "LISTENING\u2026 A PAUSE SENDS IT \u00B7 CLICK TO FINISH EARLY \u00B7 ESC CANCELS");
        ASSERT_TRUE(ended()) << "the first utterance ends a clicked capture";
        EXPECT_EQ(tile->hailText(), "please run the tests");
        if (bySwitch) {
            tile->switchTo(1);
        } else {
            tile->hailField->setStringValue("please run the tests now");
            tile->hail().controlTextDidChange(*tile->hailField);
        }
        later(2.0);
        EXPECT_TRUE(typed.empty());
        tile->setHailText("");
    }
}

// A second click finishes a clicked capture early; the last words still arrive.
TEST_F(VoiceGhostClipMic, SecondClickFinishesEarly) {
    test::ScopedEnv f("GORB_FINAL", script("after", {kRunTests}));
    tile->talk().micDown();
    tile->talk().micUp(0.1);
    tile->talk().micDown();
    EXPECT_EQ(tile->talk().mode(), Mode::idle);
    EXPECT_EQ(tile->talk().pill().state(), State::transcribing);
    ASSERT_TRUE(ended());
    EXPECT_EQ(tile->hailText(), "run the tests");
}

// What a press or a capture's end shows when nothing is dictated.
TEST_F(VoiceGhostClipMic, RefusalsTroublesAndNothingHeard) {
    struct Case {
        std::string name;
        int tab;           // -1: no tab
        std::string exit;  // the tool's exit status
        std::string close;
        bool missingTool;
        std::string flash;
    };
    const Case cases[] = {
        {"read-only tab", 1, "0", "eof", false, "NOTHING TO HAIL HERE"},
        {"no tab", -1, "0", "eof", false, "NOTHING TO HAIL HERE"},
        {"tool missing", 0, "0", "eof", true, "VOICE NEEDS GORB \u2014 ~/.local/bin/gorb NOT FOUND"},
        {"mic blocked", 0, "77", "eof", false, "MIC BLOCKED FOR VORN \u00B7 OPENING SETTINGS"},
        {"tool failed", 0, "3", "eof", false, "VOICE FAILED \u00B7 FAILED(3)"},
        {"nothing heard", 0, "0", "eof", false, "HEARD NOTHING"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        URLOpener::reset();
        VoiceInput::resetProbeCache();
        UserDefaults::standard().setString("voice.gorbBin", c.missingTool ? home / "no-gorb" : gorb);
        test::ScopedEnv x("GORB_EXIT", c.exit);
        tile->current = c.tab;
        tile->talk().micDown();
        if (tile->talk().input().listening()) {
            tile->talk().micUp(1.0);
            ASSERT_TRUE(ended());
        }
        EXPECT_EQ(tile->placeholder, c.flash);
        EXPECT_EQ(tile->talk().pill().state(), State::rest);
        EXPECT_EQ(URLOpener::opened(), c.exit == "77" ? std::vector<std::string>{MicPermission::kPrivacyPane}
                                                      : std::vector<std::string>{});
    }
    EXPECT_TRUE(tile->hailText().empty());
    EXPECT_TRUE(typed.empty());
}

// With voice.autoSend off the words wait for Return.
TEST_F(VoiceGhostClipMic, AutoSendOffWaitsForReturn) {
    UserDefaults::standard().setBool("voice.autoSend", false);
    test::ScopedEnv s("GORB_SCRIPT", script("during", {kRunTests}));
    tile->talk().micDown();
    tile->talk().micUp(1.0);
    ASSERT_TRUE(ended());
    EXPECT_EQ(tile->placeholder, "PRESS RETURN TO SEND");
    later(5);
    EXPECT_TRUE(typed.empty());
    EXPECT_EQ(tile->hailText(), "run the tests");
}

// Esc cancels a capture without words; the silence warning and the levels show while it listens.
TEST_F(VoiceGhostClipMic, EscCancelsAndTheCaptureShowsItsLevelAndWarning) {
    test::ScopedEnv s("GORB_SCRIPT", script("during", {R"({"event":"level","db":-30})",
                                                       R"({"event":"warning","reason":"digital_silence"})"}));
    tile->talk().micDown();
    ASSERT_TRUE(pump([&] { return tile->talk().pill().level() > 0; }));
    EXPECT_DOUBLE_EQ(tile->talk().pill().level(), 0.5);
    EXPECT_DOUBLE_EQ(VoiceLevel::level(VoiceLevel::Source::mic), 0.5);
    ASSERT_TRUE(pump([&] { return tile->placeholder.find("SILENCE") != std::string::npos; }));
    EXPECT_EQ(tile->placeholder, "THE MIC HEARS ONLY SILENCE \u00B7 CHECK THE INPUT DEVICE \u00B7 STILL LISTENING");
    EXPECT_TRUE(tile->hail().doCommandBySelector(*tile->hailField, "cancelOperation:"));
    EXPECT_EQ(tile->placeholder, "VOICE CANCELLED");
    EXPECT_EQ(tile->talk().mode(), Mode::idle);
    EXPECT_EQ(tile->talk().pill().state(), State::rest);
    EXPECT_DOUBLE_EQ(VoiceLevel::level(VoiceLevel::Source::mic), 0);
    ASSERT_TRUE(pump([&] { return !tile->talk().input().listening(); }));
    loop.runOnce(0.05);
    EXPECT_EQ(tile->placeholder, "VOICE CANCELLED") << "a cancelled capture reports nothing";
    // Esc without a capture is the prompt line's own Esc again.
    tile->setHailText("draft");
    EXPECT_TRUE(tile->hail().doCommandBySelector(*tile->hailField, "cancelOperation:"));
    EXPECT_EQ(tile->hailText(), "");
}

// Closing the tile lets go of the microphone.
TEST_F(VoiceGhostClipMic, ClosingTheTileCancelsTheCapture) {
    tile->talk().micDown();
    ASSERT_TRUE(tile->talk().input().listening());
    tile->close();
    EXPECT_TRUE(pump([&] { return !tile->talk().input().listening(); }));
    EXPECT_TRUE(tile->hailText().empty());
}

// The preview lights the pill and the level bus for 3 s, unless a capture runs by then.
TEST_F(VoiceGhostClipMic, PreviewLightsThePillForThreeSeconds) {
    tile->previewVoice(0.7);
    EXPECT_EQ(tile->talk().pill().state(), State::listening);
    EXPECT_DOUBLE_EQ(tile->talk().pill().level(), 0.7);
    EXPECT_DOUBLE_EQ(VoiceLevel::level(VoiceLevel::Source::mic), 0.7);
    later(2.9);
    EXPECT_EQ(tile->talk().pill().state(), State::listening);
    later(0.2);
    EXPECT_EQ(tile->talk().pill().state(), State::rest);
    EXPECT_DOUBLE_EQ(VoiceLevel::level(VoiceLevel::Source::mic), 0);

    tile->previewVoice(0.4);
    tile->talk().micDown();
    later(3.1);
    EXPECT_EQ(tile->talk().pill().state(), State::listening) << "the preview's end leaves a running capture alone";
}

}  // namespace
}  // namespace vorn
