// The agent tile in the running application: a structured lane started with the fake claude is
// opened as the tab "<CREW>·S" by `term multi open`, a prompt typed into HAIL through the desk driver
// reaches the agent and its answer comes back, `term lane` says and reports the lane's state, and the
// tile's window is on the desk and can be looked at; HAIL's flashes read while HAIL has the focus, and
// the menus the tile pops up show and can be chosen from.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "Platform/core/ChildProcess.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Image.h"
#include "VornCore/theme/VoiceBoxLight.h"
#include "VornCore/transcripts/ContextGauge.h"
#include "e2e/HolderHarness.h"
#include "e2e/ProgramRun.h"
#include "e2e/RunningVorn.h"
#include "e2e/DriverReadings.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

json term(const std::vector<std::string>& words, int* code = nullptr) {
    std::vector<std::string> args{"term"};
    args.insert(args.end(), words.begin(), words.end());
    // Code 5: the desk was too busy to run it and says so; asked again for a while.
    auto r = test::run_program(test::kVornHelper, args, {});
    for (int again = 0; r.code == 5 && again < 100; ++again) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        r = test::run_program(test::kVornHelper, args, {});
    }
    if (code) *code = r.code;
    return json::parse(r.out, nullptr, false);
}

// The running program with one structured lane tab: a holder started with the fake claude, vorn
// on the default desk, and the tile opened by `term multi open`.
struct LinkTileEndToEnd : ::testing::Test {
    test::TempDir home{"vorn-lt"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv noDesk{"VORN_DESK", std::nullopt};
    test::ScopedEnv noSessions{"VORN_SESSIONS_DIR", std::nullopt};
    test::ScopedEnv claude{"QUON_CLAUDE_BIN", std::string(VORN_FIXTURES_DIR) + "/quon-zire/vendors/fake_claude"};
    test::ScopedEnv mcp{"QUON_CLAUDE_MCP_CONFIG", std::nullopt};
    const std::string support = home.path() + "/Library/Application Support/Vorn";
    const std::string sessions = support + "/sessions";
    bool prepared = Paths::makeDirectories(sessions, 0700) && Paths::makeDirectories(home.path() + "/Library/Preferences", 0700) &&
                    writeFileAtomically(home.path() + "/Library/Preferences/com.telvane.vorn.json", R"({"hail.undoSeconds": 0})").has_value();
    test::HolderProcess holder{sessions, "0a1b2c3d", {"--id", "0a1b2c3d", "--agent", "claude", "--crew", "fix"}};
    // Answers of requests that wait for an alert; declared before the program, so that they end
    // (the program stopped, their connections closed) before they are destroyed.
    std::future<json> waiting;
    std::unique_ptr<RunningVorn> vorn;

    // Starts vorn once the holder runs, opens the tile and brings vorn to the front.
    void openTile() {
        ASSERT_TRUE(prepared);
        ASSERT_TRUE(test::eventually([&] { return Paths::exists(holder.path("sock")) && holder.record().is_object(); }));
        vorn = std::make_unique<RunningVorn>(home.path());
        ASSERT_TRUE(vorn->ok());
        ASSERT_TRUE(test::eventually([&] { return vorn->log().find("socket: listening at") != std::string::npos; }))
            << vorn->log();
        // The tile verbs answer once the desk has started (its first windows are managed).
        ASSERT_TRUE(test::eventually([&] { return vorn->log().find("managing ") != std::string::npos; }, 20))
            << vorn->log();
        int code = -1;
        json multi = term({"multi", "open"}, &code);
        ASSERT_EQ(code, 0) << multi.dump() << vorn->log();
        EXPECT_EQ(multi["multi_term"], "open");
        EXPECT_EQ(multi["tabs"], json::array({"FIX\u00B7S"})) << multi.dump();
        // Keys go to the frontmost application's key window, where the tile put HAIL in focus when it
        // opened: typed once the driver marks HAIL as the view the keys go to (clicked when not).
        ASSERT_TRUE(test::eventually([&] {
            vorn->ask({{"cmd", "activate"}, {"pid", vorn->pid()}});
            return vorn->ask({{"cmd", "state"}}).value("frontmost", -1) == vorn->pid();
        })) << vorn->ask({{"cmd", "state"}});
        ASSERT_TRUE(vorn->focusText("VORN\u00B7DERODADODE", RunningVorn::emptyField)) << vorn->ask({{"cmd", "texts"}});
    }
};

TEST_F(LinkTileEndToEnd, LaneTabTypedPromptAndLaneVerb) {
    ASSERT_NO_FATAL_FAILURE(openTile());
    RunningVorn& vorn = *this->vorn;
    int code = -1;
    json windows = json::parse(test::run_program(test::kVornHelper, {"windows"}, {}).out, nullptr, false);
    EXPECT_NE(windows.dump().find("VORN\u00B7DERODADODE"), std::string::npos) << windows.dump();

    // "hello" typed into HAIL on the desk, then Return: the fake agent answers with its byte count.
    for (const char* k : {"h", "e", "l", "l", "o", "return"}) vorn.ask({{"cmd", "key"}, {"key", k}});
    auto events = [&] { return test::run_program(std::string(VORN_BIN_DIR) + "/quon-hold", {"events", "0a1b2c3d"}, {}).out; };
    EXPECT_TRUE(test::eventually([&] { return events().find("got 5 bytes") != std::string::npos; }, 15))
        << events() << vorn.log();

    json said = term({"lane", "fix", "say", "hi"}, &code);
    EXPECT_EQ(code, 0) << said.dump();
    EXPECT_EQ(said["tab"], "FIX");
    EXPECT_EQ(said["status"], "sent");
    EXPECT_TRUE(said["last_seq"].is_number_integer()) << said.dump();
    EXPECT_TRUE(said["state"].is_string());

    json shot = vorn.ask({{"cmd", "screenshot"}});
    ASSERT_TRUE(shot["files"].is_array() && !shot["files"].empty()) << shot.dump();
    auto png = readWholeFile(shot["files"][0].get<std::string>());
    ASSERT_TRUE(png) << shot.dump();
    EXPECT_EQ(png->substr(1, 3), "PNG");

    if (const char* keep = std::getenv("VORN_KEEP_SHOT")) writeFileAtomically(keep, *png);
    json closed = term({"multi", "close"}, &code);
    EXPECT_EQ(closed["multi_term"], "closed");
}

// A shell's terminal tile opened a moment before the agent tile stays on the desk: only a claude
// session's tile gives way to the tab it becomes, and a tile that has not read its session's record
// yet is no claude session for that.
TEST_F(LinkTileEndToEnd, AShellsTileOpenedJustBeforeTheAgentTileStaysOnTheDesk) {
    ASSERT_TRUE(prepared);
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(holder.path("sock")) && holder.record().is_object(); }));
    vorn = std::make_unique<RunningVorn>(home.path());
    ASSERT_TRUE(vorn->ok());
    ASSERT_TRUE(test::eventually([&] { return vorn->log().find("managing ") != std::string::npos; }, 20)) << vorn->log();
    int code = -1;
    const json made = term({"new", "--", "/bin/sh"}, &code);
    ASSERT_EQ(code, 0) << made.dump() << vorn->log();
    std::shared_ptr<void> ended(nullptr, [id = made.value("id", "")](void*) { term({"kill", id}); });
    const json multi = term({"multi", "open"}, &code);
    ASSERT_EQ(code, 0) << multi.dump() << vorn->log();
    auto shown = [&](const std::string& title) {
        for (const auto& w : vorn->ask({{"cmd", "state"}}).value("windows", json::array()))
            if (w.value("title", "").rfind(title, 0) == 0 && w.value("onScreen", false)) return true;
        return false;
    };
    ASSERT_TRUE(test::eventually([&] { return shown("VORN\u00B7DERODADODE"); }, 20)) << vorn->ask({{"cmd", "state"}});
    EXPECT_TRUE(shown("VORN\u00B7TERM")) << vorn->ask({{"cmd", "state"}}) << vorn->log();
    EXPECT_EQ(vorn->log().find("- VORN\u00B7TERM"), std::string::npos) << vorn->log();
}

// The tile's window on the desk: its frame in points, from the desk's window list.
std::optional<CGRect> tileFrame(const RunningVorn& vorn) {
    for (const auto& w : vorn.ask({{"cmd", "state"}}).value("windows", json::array()))
        if (w.value("title", "").find("DERODADODE") != std::string::npos && w.contains("frame"))
            return CGRect(w["frame"][0].get<double>(), w["frame"][1].get<double>(), w["frame"][2].get<double>(),
                          w["frame"][3].get<double>());
    return std::nullopt;
}

// The pixels of `area` (points) in a desk screenshot, 2 pixels a point.
std::optional<std::vector<Color>> pixels(const RunningVorn& vorn, const CGRect& area) {
    const json shot = vorn.ask({{"cmd", "screenshot"}});
    if (!shot.contains("files") || shot["files"].empty()) return std::nullopt;
    auto image = Image::load(shot["files"][0].get<std::string>());
    if (!image) return std::nullopt;
    if (const char* keep = std::getenv("VORN_KEEP_TRANSCRIPT_SHOT"))
        writeFileAtomically(keep, readWholeFile(shot["files"][0].get<std::string>()).value_or(""));
    std::vector<Color> out;
    const Bitmap& b = image->bitmap();
    for (int y = int(area.minY() * 2); y < int(area.maxY() * 2) && y < b.height(); y += 2)
        for (int x = int(area.minX() * 2); x < int(area.maxX() * 2) && x < b.width(); x += 2) out.push_back(b.pixel(x, y));
    return out;
}

// A terminal agent the tile and the board find, on a desk of the application's own tiles: a live
// process with its session file, and its transcript where the agent tool keeps it.
struct TerminalAgentDesk {
    test::TempDir home{"vorn-lp"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv desk{"VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/empty-desk.json"};
    test::ScopedEnv noSessions{"VORN_SESSIONS_DIR", std::nullopt};
    bool prepared = Paths::makeDirectories(home.path() + "/Library/Preferences", 0700) &&
                    writeFileAtomically(home.path() + "/Library/Preferences/com.telvane.vorn.json", R"({"hail.undoSeconds": 0})").has_value();
    Result<pid_t, std::string> sleeper = ChildProcess::launchDetached({"/bin/sleep", "120"}, {});
    std::unique_ptr<RunningVorn> vorn;

    ~TerminalAgentDesk() {
        vorn.reset();
        if (sleeper) ::kill(*sleeper, SIGKILL);
    }
    // The agent's session file in `folder` (under the home), and its transcript.
    void agent(const std::string& folder, const std::string& transcript) {
        ASSERT_TRUE(prepared && sleeper);
        const std::string cwd = home.path() + "/" + folder;
        const std::string sid = "5c2e0000-1111-4222-8333-444455556666";
        ASSERT_TRUE(Paths::makeDirectories(cwd) && Paths::makeDirectories(home.path() + "/.claude/sessions"));
        ASSERT_TRUE(writeFileAtomically(home.path() + "/.claude/sessions/" + std::to_string(*sleeper) + ".json",
                                        json{{"pid", *sleeper}, {"sessionId", sid}, {"cwd", cwd}, {"status", "idle"},
                                             {"kind", "interactive"}, {"entrypoint", "cli"}}
                                            .dump()));
        const std::string project = home.path() + "/.claude/projects/" + ContextGauge::projectSlug(cwd);
        ASSERT_TRUE(Paths::makeDirectories(project));
        ASSERT_TRUE(writeFileAtomically(project + "/" + sid + ".jsonl", transcript));
    }
    // Starts vorn, still, and opens the agent tile on the agent's tab `tab`.
    void openTile(const std::string& tab) {
        vorn = std::make_unique<RunningVorn>(home.path());
        ASSERT_TRUE(vorn->ok());
        ASSERT_TRUE(test::eventually([&] { return vorn->log().find("managing ") != std::string::npos; }, 20)) << vorn->log();
        ASSERT_EQ(vorn->ask({{"cmd", "reduce-motion"}, {"on", true}}).value("ok", true), true);
        int code = -1;
        json multi = term({"multi", "open"}, &code);
        ASSERT_EQ(code, 0) << multi.dump() << vorn->log();
        EXPECT_EQ(multi["tabs"], json::array({tab})) << multi.dump();
        ASSERT_TRUE(test::eventually([&] { return vorn->log().find("link: switch \u2192 " + tab + " fresh in") != std::string::npos; }, 20))
            << vorn->log();
    }
};

// A terminal agent's transcript in the shapes of newer CLI releases (pictures pasted in rows of their
// own, tools without a view of their own, a stall on API errors), opened in the tile: it opens at its
// end, as a transcript without pictures does; scrolling further down moves nothing.
// In the DASH family the tile's mic pill shows a voice box, and the console's voice face follows the
// microphone's level too: a click on the pill starts a capture, and while the voice tool hears speech
// the boxes light from their middle outwards; in silence they rest. The tool is the scripted stand-in:
// it reports full-scale speech, waits for the test to have seen the boxes lit, then reports silence.
TEST_F(LinkTileEndToEnd, TheVoiceBoxesLightWithTheSpeechTheMicHears) {
    const std::string heard = home.path() + "/heard";
    {
        std::ofstream script(home.path() + "/levels");
        script << R"({"event":"level","db":0,"speech":true})" << "\n#wait " << heard << "\n"
               << R"({"event":"level","db":-60,"speech":false})" << "\n";
    }
    test::ScopedEnv script("GORB_SCRIPT", home.path() + "/levels");
    test::ScopedEnv gorbLog("GORB_LOG", home.path() + "/gorb.log");
    ASSERT_TRUE(Paths::makeDirectories(home.path() + "/.config/vorn", 0700));
    ASSERT_TRUE(writeFileAtomically(home.path() + "/.config/vorn/vorn.toml", "[theme]\nname = \"DASH/Scanner Red\"\n"));
    ASSERT_TRUE(writeFileAtomically(home.path() + "/Library/Preferences/com.telvane.vorn.json",
                                    json{{"hail.undoSeconds", 0}, {"voice.gorbBin", std::string(VORN_FIXTURES_DIR) + "/voice/gorb"}}.dump()));
    openTile();
    ASSERT_EQ(vorn->ask({{"cmd", "microphone"}, {"state", "authorized"}})["ok"], true);

    // The pixels of the whole screen in the colour of a box's middle cells at full level.
    const SRGBColour middle = *VoiceBoxLight::lit(1, 9, 1.0);
    auto litPixels = [&] {
        json shot = vorn->ask({{"cmd", "screenshot"}, {"dir", home.path() + "/shots"}, {"scale", 1}});
        if (shot["ok"] != true) return -1;
        auto image = Image::load(shot["files"][0].get<std::string>());
        if (!image) return -1;
        const Bitmap& b = image->bitmap();
        int count = 0;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x) {
                const Color c = b.pixel(x, y);
                if (std::abs(c.red - middle.r) < 0.04 && std::abs(c.green - middle.g) < 0.04 && std::abs(c.blue - middle.b) < 0.04)
                    ++count;
            }
        return count;
    };
    int lit = -1;
    EXPECT_TRUE(test::eventually([&] { return (lit = litPixels()) == 0; }, 20))
        << "a voice box is lit before anyone speaks (" << lit << " pixels)";

    // The mic pill stands just right of HAIL's field.
    json field;
    for (const auto& w : vorn->ask({{"cmd", "texts"}}).value("windows", json::array()))
        if (w.value("title", "").rfind("VORN\u00B7DERODADODE", 0) == 0)
            for (const auto& t : w.value("texts", json::array()))
                if (t.contains("frame") && RunningVorn::emptyField(t)) field = t["frame"];
    ASSERT_TRUE(field.is_array()) << vorn->ask({{"cmd", "texts"}});
    const double x = field[0].get<double>() + field[2].get<double>() + 4 + 36, y = field[1].get<double>() + field[3].get<double>() / 2;
    ASSERT_EQ(vorn->ask({{"cmd", "click"}, {"at", {x, y}}})["ok"], true);
    ASSERT_TRUE(test::eventually([&] {
        return readWholeFile(home.path() + "/gorb.log").value_or("").find("argv: listen") != std::string::npos;
    }, 20)) << "the click started no capture\n" << vorn->log();
    EXPECT_TRUE(test::eventually([&] { return (lit = litPixels()) > 20; }, 20))
        << "the voice boxes do not light with the speech level (" << lit << " pixels)\n" << vorn->log();
    { std::ofstream(heard) << "seen\n"; }
    EXPECT_TRUE(test::eventually([&] { return litPixels() == 0; }, 20)) << "a voice box stays lit in silence";
}

TEST(LinkTileTranscriptEndToEnd, TranscriptWithPicturesOpensAtItsEnd) {
    TerminalAgentDesk agentDesk;
    const std::string picture = "iVBORw0KGgoAAAANSUhEUgAAABgAAAAQCAIAAACDRijCAAAAGklEQVR4nGN4VqFBFcQwatCoQaMGjRpEGQIA98lJH0oJrrYAAAAASUVORK5CYII=";
    std::string transcript;
    for (int i = 0; i < 12; ++i) {
        const std::string at = "\"timestamp\":\"2026-05-01T10:" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ":00.000Z\"";
        transcript += R"({"type":"user",)" + at + R"(,"message":{"role":"user","content":[{"type":"image","source":{"type":"base64","media_type":"image/png","data":")" +
                      picture + "\"}}]}}\n";
        transcript += R"({"type":"user",)" + at + R"(,"message":{"role":"user","content":[{"type":"text","text":"look at shot )" +
                      std::to_string(i) + "\"}]}}\n";
        transcript += R"({"type":"assistant",)" + at + R"(,"message":{"role":"assistant","content":[{"type":"text","text":"Seen: a warning dialog over the form."}]}})" "\n";
    }
    transcript += readWholeFile(std::string(VORN_FIXTURES_DIR) + "/transcripts/newer-cli-rows.jsonl").value_or("");
    ASSERT_NO_FATAL_FAILURE(agentDesk.agent("atlas", transcript));
    ASSERT_NO_FATAL_FAILURE(agentDesk.openTile("ATLAS"));
    RunningVorn& vorn = *agentDesk.vorn;

    // The transcript's height is final once the tile has the keys: HAIL edits, and the clipboard strip
    // shows above it and takes its height from the transcript's. Before that, a picture of the
    // transcript at its end is not the one it shows at its end afterwards.
    auto clipStripShown = [&] {
        for (const auto& reading : test::driverTexts(vorn))
            if (reading.value("text", "").find("CLIP \u00B7") != std::string::npos) return true;
        return false;
    };
    ASSERT_TRUE(test::eventually(clipStripShown, 20)) << json(test::driverTexts(vorn)).dump();

    // The transcript between the chip row and the prompt line, once it holds still (two pictures
    // alike in a row; a screenshot takes seconds on a busy machine).
    std::optional<CGRect> tile;
    ASSERT_TRUE(test::eventually([&] { return (tile = tileFrame(vorn)).has_value(); }));
    const CGRect area(tile->minX() + 40, tile->minY() + 110, tile->width() - 80, tile->height() - 230);
    auto settled = [&]() -> std::optional<std::vector<Color>> {
        std::optional<std::vector<Color>> last, now;
        const bool still = test::eventually([&] {
            last = std::move(now);
            now = pixels(vorn, area);
            return now && last && *now == *last;
        }, 30);
        return still ? now : std::nullopt;
    };
    const auto opened = settled();
    ASSERT_TRUE(opened) << "the transcript never held still after it opened";
    for (int i = 0; i < 3; ++i) vorn.ask({{"cmd", "scroll"}, {"at", {area.midX(), area.midY()}}, {"dy", -4000}});
    const auto scrolled = settled();
    ASSERT_TRUE(scrolled) << "the transcript never held still after the scroll";
    EXPECT_TRUE(*opened == *scrolled) << "the transcript opened short of its end";

    int code = -1;
    json closed = term({"multi", "close"}, &code);
    EXPECT_EQ(closed["multi_term"], "closed");
}

// An older CLI's transcript, far longer than what the tile and the board read of its end, is titled by
// the summary row at its top: the board's row shows the title, as the tile's command bar does.
TEST(LinkTileTranscriptEndToEnd, ALongTranscriptIsTitledByTheSummaryAtItsTop) {
    TerminalAgentDesk agentDesk;
    std::string transcript = R"({"type":"summary","summary":"Ledger import rework","leafUuid":"m1"})" "\n";
    for (int i = 0; i < 4000; ++i) {
        const std::string at = R"("timestamp":"2026-05-01T10:00:00.000Z")";
        transcript += R"({"type":"user","uuid":"m)" + std::to_string(2 * i) + R"(",)" + at +
                      R"(,"message":{"role":"user","content":"go on with step )" + std::to_string(i) + R"("}})" "\n";
        transcript += R"({"type":"assistant","uuid":"m)" + std::to_string(2 * i + 1) + R"(",)" + at +
                      R"(,"message":{"role":"assistant","content":[{"type":"text","text":"Step )" + std::to_string(i) +
                      R"( of the ledger import is done; the rows of this month read as the bank's."}]}})" "\n";
    }
    ASSERT_GT(transcript.size(), 2u * 524'288) << "longer than the tile's read of its end";
    ASSERT_NO_FATAL_FAILURE(agentDesk.agent("ledger", transcript));
    ASSERT_NO_FATAL_FAILURE(agentDesk.openTile("LEDGER"));
    RunningVorn& vorn = *agentDesk.vorn;

    int code = -1;
    json board = term({"bridge", "open"}, &code);
    ASSERT_EQ(code, 0) << board.dump();
    // The board writes its cells in capitals: the row's TITLE cell, and the COMM panel of the row chosen.
    auto reads = [&](const std::string& text) {
        for (const auto& reading : test::driverTexts(vorn))
            if (reading.value("text", "") == text) return true;
        return false;
    };
    EXPECT_TRUE(test::eventually([&] { return reads("LEDGER IMPORT REWORK") && reads("COMM \u00B7 LEDGER IMPORT REWORK"); }, 20))
        << json(test::driverTexts(vorn)).dump();
    if (const char* keep = std::getenv("VORN_KEEP_SHOTS"))
        if (auto shot = test::driverScreenshot(vorn, agentDesk.home / "shots")) (void)shot->writePNG(std::string(keep) + "/titled.png");
}

// What the tile flashes and pops up shows while the user works: a flash in HAIL's placeholder while
// HAIL has the focus, and the tab's menu, popped up by a right click on its pill, in the driver's
// `menu` and on the screen; its End asks for a confirmation, which waits for an answer.
TEST_F(LinkTileEndToEnd, TheHailFlashAndTheTabsMenuShowWhileTheUserWorks) {
    ASSERT_NO_FATAL_FAILURE(openTile());
    RunningVorn& vorn = *this->vorn;
    const char* keep = std::getenv("VORN_KEEP_SHOTS");
    auto look = [&](const std::string& name) {
        auto shot = test::driverScreenshot(vorn, home / "shots");
        if (shot && keep) (void)shot->writePNG(std::string(keep) + "/" + name + ".png");
        return shot;
    };

    // Typed, then Escape: HAIL clears and flashes how to bring the text back, keeping the focus.
    for (const char* k : {"h", "i", "escape"}) vorn.ask({{"cmd", "key"}, {"key", k}});
    std::optional<json> flash;
    EXPECT_TRUE(test::eventually([&] { return (flash = test::driverText(vorn, "CLEARED \u00B7 \u2191 BRINGS IT BACK")).has_value(); }, 3))
        << json(test::driverTexts(vorn)).dump();
    EXPECT_EQ(flash.value_or(json::object()).value("placeholder", false), true) << "read as the field's placeholder";
    look("hail-flash");

    // A right click on the tab's pill pops up its menu.
    std::optional<json> pill;
    for (const auto& text : test::driverTexts(vorn))
        if (text.value("text", "") == "FIX\u00B7S") pill = text;
    ASSERT_TRUE(pill) << json(test::driverTexts(vorn)).dump();
    const json& f = (*pill)["frame"];
    const double x = f[0].get<double>() + f[2].get<double>() / 2, y = f[1].get<double>() + f[3].get<double>() / 2;
    ASSERT_EQ(vorn.ask({{"cmd", "click"}, {"at", {x, y}}, {"button", "right"}})["ok"], true);
    json menu;
    ASSERT_TRUE(test::eventually([&] {
        menu = vorn.ask({{"cmd", "menu"}});
        return menu.value("outline", "").find("Unlink FIX\u00B7S") != std::string::npos;
    }, 5)) << menu.dump();
    EXPECT_NE(menu["outline"].get<std::string>().find("End FIX\u00B7S\u2026"), std::string::npos) << menu.dump();
    // On the screen, the menu's light body lies beside the click.
    auto shot = look("pill-menu");
    ASSERT_TRUE(shot);
    int light = 0, all = 0;
    for (int py = int(y * 2) + 10; py < int(y * 2) + 60; ++py)
        for (int px = int(x * 2) + 10; px < int(x * 2) + 200; ++px, ++all) {
            const Color c = shot->pixel(px, py);
            if (c.red > 0.9 && c.green > 0.9 && c.blue > 0.9) ++light;
        }
    EXPECT_GT(light, all / 2) << "the pop-up is drawn where it was opened";

    // Its End asks first; the question waits for the answer, and Cancel leaves the tab.
    waiting = std::async(std::launch::async, [&] { return vorn.ask({{"cmd", "menu"}, {"path", {"End FIX\u00B7S\u2026"}}}); });
    json question;
    ASSERT_TRUE(test::eventually([&] { return (question = test::waitingAlert(vorn)).is_object(); })) << vorn.log();
    EXPECT_EQ(question["message"], "End FIX\u00B7S?");
    EXPECT_EQ(question["buttons"], json::array({"End Session", "Cancel"}));
    look("end-question");
    ASSERT_EQ(vorn.ask({{"cmd", "alert"}, {"press", "Cancel"}})["ok"], true);
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(waiting.get()["ok"], true);
    int code = -1;
    EXPECT_EQ(term({"multi", "open"}, &code)["tabs"], json::array({"FIX\u00B7S"}));
}

// The tab's menu on the simulated desk is worked as on a real display: the arrows and Return choose
// from it, Escape closes it without reaching HAIL behind it (where it would arm an interrupt of the
// agent), the pointer's hover highlights a row and a click there chooses it, and a press outside
// closes it and reaches nothing else.
TEST_F(LinkTileEndToEnd, TheTabsMenuTakesTheKeysAndThePointerOnTheSimulatedDesk) {
    ASSERT_NO_FATAL_FAILURE(openTile());
    RunningVorn& vorn = *this->vorn;
    std::optional<json> pill;
    for (const auto& text : test::driverTexts(vorn))
        if (text.value("text", "") == "FIX\u00B7S") pill = text;
    ASSERT_TRUE(pill) << json(test::driverTexts(vorn)).dump();
    const json& f = (*pill)["frame"];
    const double x = f[0].get<double>() + f[2].get<double>() / 2, y = f[1].get<double>() + f[3].get<double>() / 2;
    auto key = [&](const char* name) { ASSERT_EQ(vorn.ask({{"cmd", "key"}, {"key", name}})["ok"], true); };
    // The tab's menu is the one the driver lists (with no menu open it would open the status menu).
    auto tabMenuOpen = [&] {
        const json menu = vorn.ask({{"cmd", "menu"}});
        const bool tab = menu.value("outline", "").find("Unlink FIX\u00B7S") != std::string::npos;
        if (!tab && menu.value("ok", false)) vorn.ask({{"cmd", "key"}, {"key", "escape"}});  // the status menu it opened
        return tab;
    };
    auto popUp = [&] {
        test::closeMenus(vorn);
        ASSERT_EQ(vorn.ask({{"cmd", "click"}, {"at", {x, y}}, {"button", "right"}})["ok"], true);
        ASSERT_TRUE(test::eventually(tabMenuOpen, 5)) << vorn.log();
    };
    auto endAsked = [&] {
        json question;
        const bool shown = test::eventually([&] { return (question = test::waitingAlert(vorn)).is_object(); }, 10);
        EXPECT_TRUE(shown) << vorn.log();
        if (!shown) return;
        EXPECT_EQ(question["message"], "End FIX\u00B7S?");
        EXPECT_EQ(vorn.ask({{"cmd", "alert"}, {"press", "Cancel"}})["ok"], true);
        EXPECT_TRUE(test::eventually([&] { return test::waitingAlert(vorn).is_null(); }, 10));
    };

    // The keys: Down steps over the disabled first row to Unlink, then End; Return chooses End.
    ASSERT_NO_FATAL_FAILURE(popUp());
    key("down");
    key("down");
    key("return");
    ASSERT_NO_FATAL_FAILURE(endAsked());

    // Escape closes the menu and nothing else: HAIL behind it arms no interrupt.
    ASSERT_NO_FATAL_FAILURE(popUp());
    key("escape");
    EXPECT_TRUE(test::eventually([&] { return !tabMenuOpen(); }, 5)) << "Escape left the menu open";
    EXPECT_FALSE(test::driverText(vorn, "ESC AGAIN TO INTERRUPT FIX\u00B7S")) << "Escape reached HAIL behind the menu";

    // The pointer: its hover highlights the row under it, a click there chooses it. Rows from 5 below
    // the menu's top: the disabled first row (22), a separator (10), Unlink (22), a separator (10), End.
    ASSERT_NO_FATAL_FAILURE(popUp());
    const double endRow = y + 5 + 22 + 10 + 22 + 10 + 11;
    ASSERT_EQ(vorn.ask({{"cmd", "mouse"}, {"to", {x + 60, endRow}}})["ok"], true);
    bool highlighted = test::eventually([&] {
        auto shot = test::driverScreenshot(vorn, home / "shots", 1);
        if (!shot) return false;
        const Color c = shot->pixel(int(x + 12), int(endRow));
        return c.blue > 0.75 && c.red < 0.4;
    }, 5);
    EXPECT_TRUE(highlighted) << "the row under the pointer is not highlighted";
    if (const char* keep = std::getenv("VORN_KEEP_SHOTS"))
        if (auto shot = test::driverScreenshot(vorn, home / "shots", 2)) (void)shot->writePNG(std::string(keep) + "/menu-hover.png");
    ASSERT_EQ(vorn.ask({{"cmd", "click"}, {"at", {x + 60, endRow}}})["ok"], true);
    ASSERT_NO_FATAL_FAILURE(endAsked());

    // A press outside closes it, and the tab under it is not unlinked or changed by it.
    ASSERT_NO_FATAL_FAILURE(popUp());
    ASSERT_EQ(vorn.ask({{"cmd", "click"}, {"at", {x + 400, y + 300}}})["ok"], true);
    EXPECT_TRUE(test::eventually([&] { return !tabMenuOpen(); }, 5)) << "a press outside left the menu open";
    int code = -1;
    EXPECT_EQ(term({"multi", "open"}, &code)["tabs"], json::array({"FIX\u00B7S"}));
}

}  // namespace
}  // namespace vorn
