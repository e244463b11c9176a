// The ask assistant in a running vorn with the stand-in desk tool, voice tool and fake claude, the
// microphone allowed through the desk driver: a question the desk tool knows shows its verdict in
// the ask panel, push-to-talk hears a scripted utterance, the wake word and "that's all" close the
// panel, and a question the desk tool does not know reaches the ASK lane of a real holder, its
// answer showing as the panel's newest row, as does the answer to a question typed into the panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Image.h"
#include "VornCore/theme/Palette.h"
#include "e2e/ProgramRun.h"
#include "support/PrivatePulseServer.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

std::string fixture(const std::string& name) { return std::string(VORN_FIXTURES_DIR) + "/" + name; }

// Whether a screenshot pixel is within a small distance of a colour in every component: close
// enough that the grey edge of white text never passes for a greyish accent.
bool near(const Color& pixel, const SRGBColour& wanted) {
    return std::abs(pixel.red - wanted.r) < 0.03 && std::abs(pixel.green - wanted.g) < 0.03 &&
           std::abs(pixel.blue - wanted.b) < 0.03;
}

// The colour of a finished answer when the status dot shows one: the first accent of the built-in
// palette the dot's colour belongs to (a failed answer shows the palette's alert colour instead).
std::optional<SRGBColour> doneColour(const Color& dot) {
    for (const auto& family : {Palette::all(), Palette::dash()})
        for (const Palette& p : family)
            if (near(dot, p.accents.front()) && !near(dot, p.alert)) return p.accents.front();
    return std::nullopt;
}

// Whether the ask panel shows its newest answer in a driver screenshot of the panel at `frame` (x,
// y, width, height in screen points, y downward): the panel's status dot in the colour of a finished
// answer, and that colour's "✦" glyph at the head of the lowest reply bubble, just above the pill.
// The thread's rows stack from the top; the newest turn's reply is the lowest row, ending 14 pt
// above the thread's bottom, which is 10 pt above the 46 pt pill; the glyph sits 12 pt into the
// bubble, which starts 14 pt into the thread. A reply still thinking or failed shows no such glyph
// there: an older turn's glyph lies above the newer question.
bool answerShown(const Bitmap& shot, const json& frame) {
    const double x = frame[0], y = frame[1], h = frame[3];
    const auto done = doneColour(shot.pixel(int(x + 22), int(y + h - 23)));
    if (!done) return false;
    const int stackBottom = int(y + h - 56 - 14);
    for (int row = stackBottom; row > stackBottom - 60; --row)
        for (int col = int(x + 24); col < int(x + 48); ++col)
            if (near(shot.pixel(col, row), *done)) return true;
    return false;
}

// Ends every session of the home's sessions folder when the test leaves, passed or not.
struct EndSessions {
    std::string folder;
    ~EndSessions() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".json")
                test::run_program(std::string(VORN_BIN_DIR) + "/quon-hold", {"end", entry.path().stem()}, {});
    }
};

// A private home for the running program with the stand-in desk tool and voice tool, the session
// holder, and `claude` as the vendor's program (none: not set).
struct AskHome {
    explicit AskHome(const std::string& prefix, const std::optional<std::string>& claude)
        : home(prefix), env("HOME", home.path()), kespLog("KESP_LOG", home / "kesp.log"),
          gorbLog("GORB_LOG", home / "gorb.log"), claudeBin("QUON_CLAUDE_BIN", claude) {}
    test::TempDir home;
    test::ScopedEnv env;
    test::ScopedEnv noDesk{"VORN_DESK", std::nullopt};
    test::ScopedEnv sessions{"VORN_SESSIONS_DIR", std::nullopt};
    test::ScopedEnv kesp{"VORN_KESP", fixture("kesp/kesp")};
    test::ScopedEnv kespLog;
    test::ScopedEnv gorbLog;
    test::ScopedEnv holder{"VORN_LANE_HOLDER", std::string(VORN_BIN_DIR) + "/quon-hold"};
    test::ScopedEnv claudeBin;
    test::ScopedEnv mcp{"QUON_CLAUDE_MCP_CONFIG", std::nullopt};
};

TEST(AskEndToEnd, DeskToolVoiceWakeAndTheAskLane) {
    AskHome ask{"vorn-ask-e2e", fixture("quon-zire/vendors/fake_claude")};
    test::TempDir& home = ask.home;
    {
        std::ofstream s(home / "utterance");
        s << R"({"event":"utterance","text":"open link"})" << "\n";
        std::ofstream w(home / "wake");
        w << "#sleep 0.5\n" << R"({"event":"wake","phrase":"computer"})" << "\n#sleep 0.5\n"
          << R"({"event":"utterance","text":"that's all"})" << "\n";
    }
    test::ScopedEnv script("GORB_SCRIPT", home / "utterance");
    test::ScopedEnv wakeScript("GORB_WAKE_SCRIPT", home / "wake");
    ASSERT_TRUE(writeFileAtomically(Paths::preferencesFile(), json{{"voice.gorbBin", fixture("voice/gorb")}}.dump(),
                                    {.createParents = 0755}));

    EndSessions ending{home / "Library/Application Support/Vorn/sessions"};
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("socket: listening at") != std::string::npos; }, 20))
        << vorn.log();
    ASSERT_EQ(vorn.ask({{"cmd", "microphone"}, {"state", "authorized"}})["ok"], true);

    // A question the desk tool knows: its verdict row in the panel.
    auto asked = test::runVornHelper({"ask", "what", "is", "my", "battery"});
    ASSERT_EQ(asked.code, 0) << asked.out << asked.err;
    json answer = json::parse(asked.out, nullptr, false);
    EXPECT_EQ(answer["route"], "kesp(\"what is my battery\")") << asked.out;
    ASSERT_TRUE(test::eventually([&] {
        return readWholeFile(home / "kesp.log").value_or("").find("argv: --json run state.battery --") != std::string::npos;
    }, 20)) << vorn.log();
    json frame;
    ASSERT_TRUE(test::eventually([&] {
        json state = vorn.ask({{"cmd", "state"}});
        for (const auto& w : state["windows"])
            if (w["title"] == "VORN\u00b7COMPUTER" && w["frame"][3].get<double>() > 100) frame = w["frame"];
        return frame.is_array();
    }, 20)) << vorn.log();
    ASSERT_TRUE(test::eventually([&] {
        json shot = vorn.ask({{"cmd", "screenshot"}, {"dir", home / "shots"}, {"scale", 1}});
        if (shot["ok"] != true) return false;
        auto loaded = Image::load(shot["files"][0].get<std::string>());
        if (!loaded) return false;
        const double x = frame[0], y = frame[1], h = frame[3];
        // The pill's status dot (done: the first accent) sits 23 pt above the panel's bottom.
        const Color dot = loaded->bitmap().pixel(int(x + 22), int(y + h - 23));
        return dot.luma() > 0.2;
    }, 20)) << vorn.log();

    // Push-to-talk: the scripted utterance is heard and routed.
    auto listen = test::runVornHelper({"ask", "--listen"});
    ASSERT_EQ(listen.code, 0) << listen.out;
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("voice: closed (eof, exit 0)") != std::string::npos; }, 20))
        << vorn.log();
    EXPECT_NE(vorn.log().find("voice: listening (" + fixture("voice/gorb") + ", levels=true)"), std::string::npos);
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("ask: spoken \u2014 open link") != std::string::npos; }))
        << vorn.log();

    // The wake word, then "that's all" closes the panel.
    auto wake = test::runVornHelper({"ask", "--wake", "on"});
    ASSERT_EQ(wake.code, 0) << wake.out;
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("ask: close \u2014 conversation ended") != std::string::npos; }, 20))
        << vorn.log();
    EXPECT_NE(readWholeFile(home / "Library/Logs/Vorn/wake.jsonl").value_or("").find(R"("gorb":{"event":"wake")"),
              std::string::npos);
    test::runVornHelper({"ask", "--wake", "off"});

    // A question the desk tool does not know goes to the ASK lane; the fake claude answers it.
    auto lane = test::runVornHelper({"ask", "why", "is", "the", "sky", "blue"});
    ASSERT_EQ(lane.code, 0) << lane.out;
    ASSERT_TRUE(test::eventually([&] {
        return vorn.log().find("ask-agent: \u2192 CLAUDE \u00B7 SONNET: why is the sky blue") != std::string::npos;
    }, 30)) << vorn.log();
    EXPECT_NE(readWholeFile(home / "Library/Logs/Vorn/ask-misses.jsonl").value_or("").find("why is the sky blue"),
              std::string::npos);
    // The question went to the ASK session the engine attached: a warm-up holder slow to come up
    // may have been passed over for a second one, so every session of the folder is asked.
    const std::string sessionsDir = home / "Library/Application Support/Vorn/sessions";
    EXPECT_TRUE(test::eventually([&] {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(sessionsDir, ec)) {
            if (entry.path().extension() != ".json") continue;
            auto events = test::run_program(std::string(VORN_BIN_DIR) + "/quon-hold", {"events", entry.path().stem()}, {});
            if (events.out.find("got 19 bytes") != std::string::npos) return true;
        }
        return false;
    }, 30)) << vorn.log();

    // The answer as the user sees it: its row in the panel.
    auto panelShows = [&] {
        json state = vorn.ask({{"cmd", "state"}});
        json panel;
        for (const auto& w : state["windows"])
            if (w["title"] == "VORN\u00b7COMPUTER" && w["onScreen"] == true) panel = w["frame"];
        if (!panel.is_array()) return false;
        json shot = vorn.ask({{"cmd", "screenshot"}, {"dir", home / "shots"}, {"scale", 1}});
        if (shot["ok"] != true) return false;
        auto loaded = Image::load(shot["files"][0].get<std::string>());
        return loaded && answerShown(loaded->bitmap(), panel);
    };
    EXPECT_TRUE(test::eventually(panelShows, 20)) << vorn.log();

    // A question typed into the panel: its answer shows in the panel. Typed once the driver marks
    // the panel's field as the view the keys go to (clicked when not).
    ASSERT_EQ(test::runVornHelper({"ask"}).code, 0);
    ASSERT_TRUE(test::eventually([&] {
        vorn.ask({{"cmd", "activate"}, {"app", vorn.pid()}});
        return vorn.ask({{"cmd", "state"}}).value("frontmost", -1) == vorn.pid();
    })) << vorn.ask({{"cmd", "state"}});
    ASSERT_TRUE(vorn.focusText("VORN\u00b7COMPUTER", RunningVorn::emptyField)) << vorn.ask({{"cmd", "texts"}});
    for (const char* k : {"w", "h", "y", "space", "i", "s", "space", "g", "r", "a", "s", "s", "space", "g", "r", "e", "e", "n", "return"})
        ASSERT_EQ(vorn.ask({{"cmd", "key"}, {"key", k}})["ok"], true);
    // Until the agent answers, the lowest row is the typed question's reply saying it is thinking.
    ASSERT_TRUE(test::eventually([&] {
        return vorn.log().find("ask-agent: \u2192 CLAUDE \u00B7 SONNET: why is grass green") != std::string::npos;
    }, 30)) << vorn.log();
    EXPECT_TRUE(test::eventually(panelShows, 30)) << vorn.log();
}

// On a machine with the session holder but no claude: the ask panel shows the holder's own reason,
// a second question and a press of the mic start no other holder, no socket file is left behind,
// and a design partner for a thought is refused with that reason (code 4) each time, never
// claimed as started nor as "back to its partner".
TEST(AskEndToEnd, HolderPresentVendorMissing) {
    AskHome ask{"vorn-ask-novendor", std::nullopt};
    test::TempDir& home = ask.home;
    test::TempDir project{"vorn-ask-novendor-proj"};
    test::ScopedEnv shell("SHELL", std::string("/bin/sh"));
    {
        std::ofstream s(home / "utterance");
        s << R"({"event":"utterance","text":"why is the sea salty"})" << "\n";
    }
    test::ScopedEnv script("GORB_SCRIPT", home / "utterance");
    ASSERT_TRUE(Paths::makeDirectories(project / ".git"));
    ASSERT_TRUE(writeFileAtomically(Paths::preferencesFile(), json{{"voice.gorbBin", fixture("voice/gorb")}}.dump(),
                                    {.createParents = 0755}));
    const std::string sessionsDir = home / "Library/Application Support/Vorn/sessions";
    EndSessions ending{sessionsDir};
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("socket: listening at") != std::string::npos; }, 20))
        << vorn.log();
    ASSERT_EQ(vorn.ask({{"cmd", "microphone"}, {"state", "authorized"}})["ok"], true);
    const std::string reason = "claude: command not found by the login shell /bin/sh; set QUON_CLAUDE_BIN to its path";
    // How many of the texts on the screen hold `text`.
    auto panelSays = [&](const std::string& text) {
        size_t n = 0;
        for (const auto& window : vorn.ask({{"cmd", "texts"}}).value("windows", json::array()))
            for (const auto& t : window.value("texts", json::array())) n += t.value("text", "").find(text) != std::string::npos;
        return n;
    };
    auto count = [&](const std::string& text) {
        const std::string log = vorn.log();
        size_t n = 0;
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    };
    auto sockets = [&] {
        size_t n = 0;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(sessionsDir, ec)) n += entry.path().extension() == ".sock";
        return n;
    };

    // The first question: one holder is tried, and its reason reaches the panel.
    ASSERT_EQ(test::runVornHelper({"ask", "why", "is", "the", "sky", "blue"}).code, 0);
    ASSERT_TRUE(test::eventually([&] { return panelSays(reason) >= 1; }, 30)) << vorn.log();
    EXPECT_EQ(count("ask-agent: + ASK ["), 1u) << vorn.log();
    EXPECT_NE(vorn.log().find("ended before it served \u2014 quon-hold: agent lane: " + reason), std::string::npos) << vorn.log();
    EXPECT_EQ(sockets(), 0u) << "the socket of a holder that died before it served is removed";

    // A second question and a press of the mic: the same reason at once, no other holder.
    ASSERT_EQ(test::runVornHelper({"ask", "why", "is", "grass", "green"}).code, 0);
    ASSERT_TRUE(test::eventually([&] { return panelSays(reason) >= 2; }, 20)) << vorn.log();
    auto listen = test::runVornHelper({"ask", "--listen"});
    ASSERT_EQ(listen.code, 0) << listen.out;
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("voice: closed (eof, exit 0)") != std::string::npos; }, 20))
        << vorn.log();
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("ask: spoken \u2014 why is the sea salty") != std::string::npos; }, 20))
        << vorn.log();
    EXPECT_EQ(count("ask-agent: + ASK ["), 1u) << vorn.log();
    EXPECT_EQ(sockets(), 0u);

    // A design partner for a thought: refused with the holder's reason, again on a second try.
    auto thought = [&](const json& args) {
        return json::parse(test::askUntilRun(vorn.controlSocket(), json{{"cmd", "thought"}, {"args", args}}.dump()), nullptr, false);
    };
    ASSERT_EQ(thought({"new", "tidy the tabs", "--project", project.path()})["ok"], true);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const json refined = thought({"refine", "1", "--project", project.path()});
        EXPECT_EQ(refined["ok"], false) << refined;
        EXPECT_EQ(refined["code"], 4) << refined;
        EXPECT_NE(refined.dump().find(reason), std::string::npos) << refined << vorn.log();
    }
    EXPECT_EQ(sockets(), 0u);
}

// The desk with its own voice tool (bin/gorb) on a private sound server whose default source is fed
// by the test, as a microphone would be: push-to-talk hears what is spoken and routes it, and the
// wake word followed by a command is heard too.
TEST(AskEndToEnd, OwnVoiceToolOnTheSoundServer) {
    ASSERT_TRUE(test::hasPulseServerProgram());
    AskHome ask{"vorn-ask-gorb", std::nullopt};
    test::TempDir& home = ask.home;
    test::TempDir sound{"vorn-ask-pulse"};
    test::PrivatePulseServer server(sound.path());
    ASSERT_TRUE(test::eventually([&] { return server.started(); }, 20));
    const std::string mic = sound / "mic";
    ASSERT_EQ(std::system(("PULSE_SERVER='" + server.server() +
                           "' pactl load-module module-pipe-source source_name=vorn_mic file='" + mic +
                           "' format=s16le rate=16000 channels=1 >/dev/null")
                              .c_str()),
              0);
    test::ScopedEnv pulse("PULSE_SERVER", server.server());
    test::ScopedEnv source("PULSE_SOURCE", std::string("vorn_mic"));
    // Speech as the microphone would hear it: espeak-ng's words at the source's rate, with quiet after.
    auto speak = [&](const std::string& text) {
        const std::string cmd = "espeak-ng -v en-us+klatt -s 150 --stdout '" + text +
                                "' | sox -t wav - -t raw -r 16000 -e signed -b 16 -c 1 - pad 0.3 2.5 >> '" + mic + "'";
        return std::system(cmd.c_str()) == 0;
    };
    const std::string gorb = std::string(VORN_BIN_DIR) + "/gorb";
    ASSERT_TRUE(writeFileAtomically(Paths::preferencesFile(), json{{"voice.gorbBin", gorb}}.dump(), {.createParents = 0755}));

    EndSessions ending{home / "Library/Application Support/Vorn/sessions"};
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("socket: listening at") != std::string::npos; }, 20))
        << vorn.log();
    ASSERT_EQ(vorn.ask({{"cmd", "microphone"}, {"state", "authorized"}})["ok"], true);

    // The ask panel's round mic pill, read off the screen while the panel shows: a pixel inside its
    // round, clear of its glyph and its level bar (the pill is 34 pt at 396 pt into the panel's 46 pt
    // bottom row).
    auto pillPixel = [&]() -> std::optional<Color> {
        json frame;
        const json state = vorn.ask({{"cmd", "state"}});
        for (const auto& w : state.value("windows", json::array()))
            if (w["title"] == "VORN\u00b7COMPUTER" && w.value("onScreen", true)) frame = w["frame"];
        if (!frame.is_array()) return std::nullopt;
        json shot = vorn.ask({{"cmd", "screenshot"}, {"dir", home / "shots"}, {"scale", 1}});
        if (shot["ok"] != true) return std::nullopt;
        auto loaded = Image::load(shot["files"][0].get<std::string>());
        if (!loaded) return std::nullopt;
        const double x = frame[0], y = frame[1], h = frame[3];
        return loaded->bitmap().pixel(int(x + 401), int(y + h - 23));
    };
    auto isPrimary = [](const Color& pixel) {
        for (const auto& family : {Palette::all(), Palette::dash()})
            for (const Palette& p : family)
                if (near(pixel, p.primary)) return true;
        return false;
    };
    // Push-to-talk: the tool is found with every capability and hears the words; while it listens the
    // pill is filled with the listening colour, and it comes back to rest once the words are heard.
    ASSERT_EQ(test::runVornHelper({"ask", "--listen"}).code, 0);
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("voice: listening (" + gorb + ", levels=true)") != std::string::npos; }, 30))
        << vorn.log();
    EXPECT_TRUE(test::eventually([&] {
        auto now = pillPixel();
        return now && isPrimary(*now);
    }, 20)) << "the pill does not show that it listens";
    ASSERT_TRUE(speak("show me the weather today"));
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("ask: spoken \u2014 show me the weather today") != std::string::npos; }, 60))
        << vorn.log();
    EXPECT_TRUE(test::eventually([&] { return vorn.log().find("voice: closed (eof, exit 0)") != std::string::npos; }, 30))
        << vorn.log();
    EXPECT_TRUE(test::eventually([&] {
        auto now = pillPixel();
        return now && !isPrimary(*now);
    }, 20)) << "the pill still shows that it listens";

    // The wake word, then a command.
    ASSERT_EQ(test::runVornHelper({"ask", "--wake", "on"}).code, 0);
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("wake: listening for") != std::string::npos; }, 30))
        << vorn.log();
    ASSERT_TRUE(speak("computer, what time is it"));
    const std::string wakeLog = home / "Library/Logs/Vorn/wake.jsonl";
    EXPECT_TRUE(test::eventually([&] {
        const std::string lines = readWholeFile(wakeLog).value_or("");
        return lines.find(R"("gorb":{"event":"wake","phrase":"computer"})") != std::string::npos &&
               lines.find("time is it") != std::string::npos;
    }, 60)) << readWholeFile(wakeLog).value_or("") << vorn.log();
    test::runVornHelper({"ask", "--wake", "off"});
}

}  // namespace
}  // namespace vorn
