#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Image.h"
#include "support/PrivatePulseServer.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

// A private home with a configuration file, and vorn on the named desk file (or the default desk).
struct Home {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env{"HOME", home.path()};
    std::optional<test::ScopedEnv> desk;
    explicit Home(const std::string& toml, std::optional<std::string> deskFile = std::nullopt) {
        Paths::makeDirectories(home / ".config/vorn");
        (void)writeFileAtomically(home / ".config/vorn/vorn.toml", toml);
        desk.emplace("VORN_DESK", deskFile ? std::optional<std::string>(std::string(VORN_FIXTURES_DIR) + "/desk/" + *deskFile)
                                           : std::nullopt);
    }
    std::string controlSocket() const { return home / "Library/Application Support/Vorn/vorn.sock"; }
};

// The display's picture at 2× from the driver; colours read in points.
struct Shot {
    std::optional<Image> image;
    Color at(double x, double y) const { return image->bitmap().pixel(int(x * 2), int(y * 2)); }
};
Shot screenshot(const RunningVorn& vorn, const std::string& dir) {
    json shot = vorn.ask({{"cmd", "screenshot"}, {"dir", dir}});
    Shot s;
    if (shot["ok"] == true)
        if (auto image = Image::load(shot["files"][0].get<std::string>())) s.image = *image;
    return s;
}
bool near(const Color& a, const Color& b, double tol = 0.08) {
    return std::abs(a.red - b.red) < tol && std::abs(a.green - b.green) < tol && std::abs(a.blue - b.blue) < tol;
}
// True when some pixel of the rectangle (points) is near the colour.
bool anyIn(const Shot& s, CGRect r, const Color& c, double tol = 0.08) {
    for (double y = r.minY(); y < r.maxY(); y += 0.5)
        for (double x = r.minX(); x < r.maxX(); x += 0.5)
            if (near(s.at(x, y), c, tol)) return true;
    return false;
}

bool started(const RunningVorn& vorn) {
    return test::eventually([&] { return Paths::exists(vorn.socket()) && vorn.log().find("started ") != std::string::npos; });
}

TEST(AmbientPanelEndToEnd, ADashPaletteShowsTheVoiceFaceWithItsPads) {
    Home h("[theme]\nname = \"DASH/Scanner Red\"\n");
    Paths::makeDirectories(Paths::parent(Paths::preferencesFile()));
    (void)writeFileAtomically(Paths::preferencesFile(), "{\"comms.enabled\": true}\n");
    RunningVorn vorn(h.home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    // The rail's foot holds the ambient panel: a yellow HAIL pad somewhere in its left column.
    Shot shot;
    ASSERT_TRUE(test::eventually([&] {
        shot = screenshot(vorn, h.home / "shots");
        return shot.image && anyIn(shot, CGRect(0, 500, 60, 430), Color::rgb255(242, 226, 74), 0.1);
    })) << "no yellow pad in the rail's lower left";
    EXPECT_TRUE(anyIn(shot, CGRect(90, 500, 60, 430), Color::rgb255(210, 37, 22), 0.1)) << "red pads in the right column";
}

TEST(CassetteConsoleEndToEnd, DrawsTheLeanBarAndRailOverTheWallpaper) {
    Home h("[chrome]\ncassette = true\n");
    RunningVorn vorn(h.home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    const std::string railFile = h.home / "Library/Application Support/Vorn/rail.json";
    ASSERT_TRUE(test::eventually([&] {
        json rail = json::parse(readWholeFile(railFile).value_or(""), nullptr, false);
        return rail.is_object() && !rail["rows"].empty();
    })) << vorn.log();
    json rail = json::parse(readWholeFile(railFile).value_or(""));
    // Cassette rows are 51 × 42 in the 52-point rail.
    EXPECT_EQ(rail["rows"][0]["w"], 51);
    EXPECT_EQ(rail["rows"][0]["h"], 42);
    Shot shot = screenshot(vorn, h.home / "shots");
    ASSERT_TRUE(shot.image);
    // The glowing rules: along the bar's lower edge (top + 29) and the rail's right edge (x 51).
    double top = rail["rows"][0]["y"].get<double>() - 40;
    Color rule = shot.at(400, top + 29.5);
    Color bar = shot.at(400, top + 20);
    EXPECT_FALSE(near(rule, bar, 0.02)) << "a rule under the bar";
    EXPECT_FALSE(near(shot.at(51.5, 600), shot.at(30, 600), 0.02)) << "a rule down the rail";
}

TEST(DeckPlanEndToEnd, AnEmptyDeskShowsTheDeckPlanInTheTilingArea) {
    Home h("", "empty-desk.json");
    RunningVorn vorn(h.home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    // Distinct colours across the schematic (elbows, bars, core cells): the plan is drawn over the
    // wallpaper once the first layout pass found the workspace empty.
    int distinct = 0;
    test::eventually([&] {
        Shot shot = screenshot(vorn, h.home / "shots");
        if (!shot.image) return false;
        distinct = 0;
        Color last = shot.at(200, 450);
        for (double x = 200; x < 1400; x += 25) {
            Color c = shot.at(x, 450);
            if (!near(c, last, 0.05)) ++distinct;
            last = c;
        }
        return distinct >= 4;
    });
    EXPECT_GE(distinct, 4);
}

TEST(ContrastAuditEndToEnd, TheControlSocketAnswersTheReport) {
    Home h("");
    RunningVorn vorn(h.home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(h.controlSocket()); }));
    json reply = json::parse(test::askUntilRun(h.controlSocket(), json{{"cmd", "contrast"}, {"args", {"all"}}}.dump()), nullptr, false);
    ASSERT_TRUE(reply.is_object()) << reply;
    EXPECT_EQ(reply["data"]["schema"], "vorn.contrast.v1");
    std::vector<std::string> names;
    for (const auto& n : reply["data"]["palettes"]) names.push_back(n);
    for (const char* p : {"Horizon", "Classic", "Steel", "Ember", "Nebula", "Glacier", "Slate", "Coral", "Amber"})
        EXPECT_NE(std::find(names.begin(), names.end(), p), names.end()) << p;
    EXPECT_EQ(reply["code"], reply["ok"] == true ? 0 : 3);
    EXPECT_NE(vorn.log().find("contrast: "), std::string::npos);
}

// A private PulseAudio server with a null sink: vorn listens to its monitor and a sine played into
// the sink raises the spectrum, which the perf census reports as heard.
TEST(AudioSpectrumEndToEnd, ASinePlayedIntoTheSinkIsHeard) {
    if (!test::hasPulseServerProgram() || std::system("command -v pacat >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no PulseAudio server or pacat here";
    Home h("[audio]\nspectrum = true\n");
    test::PrivatePulseServer server(h.home / "pulse");
    Paths::makeDirectories(h.home / "pulse");
    ASSERT_TRUE(test::eventually([&] { return server.started(); }, 10)) << "the private server did not come up";
    test::ScopedEnv pulse("PULSE_SERVER", server.server());
    RunningVorn vorn(h.home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    ASSERT_TRUE(test::eventually([&] {
        return vorn.log().find("audio: system-audio spectrum listening (16 bands)") != std::string::npos;
    }, 15)) << vorn.log();

    // Ten seconds of a 1 kHz sine, stereo float32, played by pacat into the null sink.
    std::string raw = h.home / "sine.raw";
    std::string bytes;
    for (int n = 0; n < 48000 * 10; ++n) {
        float v = float(0.3 * std::sin(2 * M_PI * 1000.0 * n / 48000));
        for (int ch = 0; ch < 2; ++ch) bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    ASSERT_TRUE(writeFileAtomically(raw, bytes));
    std::string serverArg = "--server=" + server.server();
    pid_t player = ::fork();
    if (player == 0) {
        ::execlp("pacat", "pacat", serverArg.c_str(), "--device=vorn_null", "--format=float32le", "--rate=48000",
                 "--channels=2", "--playback", raw.c_str(), nullptr);
        ::_exit(127);
    }
    ASSERT_GT(player, 0);
    bool heard = test::eventually([&] {
        json reply = json::parse(test::askUnixLine(h.controlSocket(), json{{"cmd", "perf"}, {"args", {"status"}}}.dump()),
                                 nullptr, false);
        return reply.is_object() && reply["data"]["spectrum_hearing"] == true;
    }, 15);
    EXPECT_TRUE(heard) << vorn.log();
    ::kill(player, SIGTERM);
    int status = 0;
    ::waitpid(player, &status, 0);
}

}  // namespace
}  // namespace vorn
