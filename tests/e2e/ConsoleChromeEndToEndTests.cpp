// The console chrome as it reads and draws in the running vorn: the cassette bar naming the focused
// application, the layout the workspace really has and a flash (in the driver's texts), and the
// sensors face with one bar per processor from launch, and the hover highlight following the
// pointer over a window row (in the driver's screenshot).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Image.h"
#include "e2e/ProgramRun.h"
#include "support/TestSupport.h"
#include "tests/e2e/RunningVorn.h"

namespace vorn {
namespace {

using nlohmann::json;

// A private home with a configuration file; vorn on the default desk.
struct ChromeHome {
    test::TempDir home{"vorn-e2e-chrome"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv desk{"VORN_DESK", std::nullopt};
    explicit ChromeHome(const std::string& toml) {
        Paths::makeDirectories(home / ".config/vorn");
        (void)writeFileAtomically(home / ".config/vorn/vorn.toml", toml);
    }
};

bool started(const RunningVorn& vorn) {
    return test::eventually([&] { return Paths::exists(vorn.socket()) && vorn.log().find("socket: listening at") != std::string::npos; });
}

// Every text the console window reads, with where it lies.
std::vector<json> consoleTexts(const RunningVorn& vorn) {
    std::vector<json> out;
    for (const auto& w : vorn.ask({{"cmd", "texts"}}).value("windows", json::array()))
        if (w.value("title", "") == "VORN\u00B7CONSOLE")
            for (const auto& t : w.value("texts", json::array())) out.push_back(t);
    return out;
}
bool consoleShows(const RunningVorn& vorn, const std::string& text) {
    for (const auto& t : consoleTexts(vorn))
        if (t.value("text", "") == text) return true;
    return false;
}

// Where the console shows a text, once it does.
std::optional<CGRect> consoleText(const RunningVorn& vorn, const std::string& text) {
    for (const auto& t : consoleTexts(vorn))
        if (t.value("text", "") == text && t.contains("frame")) {
            const json f = t["frame"];
            return CGRect(f[0].get<double>(), f[1].get<double>(), f[2].get<double>(), f[3].get<double>());
        }
    return std::nullopt;
}

TEST(CassetteBarEndToEnd, ShowsTheFocusedApplicationTheRealLayoutAndAFlash) {
    ChromeHome h("[chrome]\ncassette = true\n");
    RunningVorn vorn(h.home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    // Notes clicked in its middle (where no tile's edge or handle lies): its name in the bar.
    ASSERT_TRUE(test::eventually([&] {
        for (const auto& w : vorn.ask({{"cmd", "state"}}).value("windows", json::array()))
            if (w.value("app", "") == "Notes" && w.value("onScreen", false)) {
                const json f = w["frame"];
                vorn.ask({{"cmd", "click"},
                          {"at", {f[0].get<double>() + f[2].get<double>() / 2, f[1].get<double>() + f[3].get<double>() / 2}}});
            }
        return consoleShows(vorn, "NOTES");
    })) << json(consoleTexts(vorn)).dump() << "\n" << vorn.ask({{"cmd", "state"}}).value("windows", json::array()).dump();
    // The workspace made dwindle: the bar says so.
    auto arranged = test::run_program(test::kVornHelper, {"arrange", R"({"layout":"dwindle"})"}, {});
    ASSERT_EQ(arranged.code, 0) << arranged.out << arranged.err;
    EXPECT_TRUE(test::eventually([&] { return consoleShows(vorn, "DWINDLE"); })) << json(consoleTexts(vorn)).dump();
    EXPECT_FALSE(consoleShows(vorn, "MASTER\u00B7C"));
    // A profile saved flashes in the application's place.
    auto saved = test::run_program(test::kVornHelper, {"profile", "save", "e2e"}, {});
    ASSERT_EQ(saved.code, 0) << saved.out << saved.err;
    EXPECT_TRUE(test::eventually([&] { return consoleShows(vorn, "PROFILE SAVED \u00B7 E2E"); }, 2.0))
        << json(consoleTexts(vorn)).dump();
    (void)vorn.ask({{"cmd", "screenshot"}, {"dir", h.home / "shots"}});
}

// The ambient panel's core bars stand on one line at the foot of its well, in two alternating
// accents with gaps between them: counted along that line, one bar per processor.
TEST(SensorsFaceEndToEnd, OneBarPerProcessorFromLaunch) {
    ChromeHome h("");
    RunningVorn vorn(h.home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    // The panel's labels place it: "SENSORS" 14 points below its top, "MEM …" 96 above its foot.
    std::optional<CGRect> sensors, mem;
    ASSERT_TRUE(test::eventually([&] {
        for (const auto& t : consoleTexts(vorn)) {
            const std::string text = t.value("text", "");
            const json f = t["frame"];
            const CGRect r(f[0].get<double>(), f[1].get<double>(), f[2].get<double>(), f[3].get<double>());
            if (text == "SENSORS") sensors = r;
            if (text.rfind("MEM", 0) == 0) mem = r;
        }
        return sensors && mem;
    })) << json(consoleTexts(vorn)).dump();
    const double top = sensors->minY() - 14, height = mem->minY() - top + 96, left = sensors->minX();
    const double wellHeight = std::max(height - 156, 20.0), foot = top + 46 + wellHeight;
    const double width = sensors->width() + 12 - 6;
    int bars = 0;
    ASSERT_TRUE(test::eventually([&] {
        json shot = vorn.ask({{"cmd", "screenshot"}, {"dir", h.home / "shots"}, {"scale", 2}});
        if (shot["ok"] != true) return false;
        auto image = Image::load(shot["files"][0].get<std::string>());
        if (!image) return false;
        const Bitmap& b = image->bitmap();
        // Along the line a point above the foot, a run of pixels unlike the well is a bar.
        const int y = int((foot - 1) * 2);
        const Color well = b.pixel(int((left + width + 2) * 2), y);
        bars = 0;
        bool inBar = false;
        for (int x = int(left * 2); x < int((left + width) * 2); ++x) {
            const Color c = b.pixel(x, y);
            const bool bar = std::abs(c.red - well.red) + std::abs(c.green - well.green) + std::abs(c.blue - well.blue) > 0.15;
            if (bar && !inBar) ++bars;
            inBar = bar;
        }
        return bars == processors;
    })) << bars << " bars for " << processors << " processors";
}

// The pointer moved onto a window row of the console lights the row; moved away, the row is as it
// was. Driven as a user moves the mouse, seen in the screenshot's pixels. The pointer stays on the
// console's rail, from its sensors panel up to the row and back: over a tile, focus would follow
// it (on a slow machine even on the way through), and the row of a window that gains the focus
// lights for that reason.
TEST(ConsoleHoverEndToEnd, TheRowUnderThePointerLightsAndGoesOutWhenItLeaves) {
    ChromeHome h("");
    RunningVorn vorn(h.home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    std::optional<CGRect> row, sensors;
    ASSERT_TRUE(test::eventually([&] {
        row = consoleText(vorn, "FINDER");
        sensors = consoleText(vorn, "SENSORS");
        return row && sensors;
    })) << json(consoleTexts(vorn)).dump();
    // The row's band across the console's list, at the screenshot's scale of 2.
    auto band = [&] {
        std::vector<uint32_t> px;
        json shot = vorn.ask({{"cmd", "screenshot"}, {"dir", h.home / "shots"}, {"scale", 2}});
        if (shot["ok"] != true) return px;
        auto image = Image::load(shot["files"][0].get<std::string>());
        if (!image) return px;
        const Bitmap& b = image->bitmap();
        for (int y = int((row->minY() - 10) * 2); y < int((row->maxY() + 4) * 2); y += 2)
            for (int x = 2; x < int((row->maxX() + 16) * 2); x += 2) {
                const Color c = b.pixel(x, y);
                px.push_back(uint32_t(c.red * 255) << 16 | uint32_t(c.green * 255) << 8 | uint32_t(c.blue * 255));
            }
        return px;
    };
    auto differing = [](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        size_t n = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) n += a[i] != b[i];
        return n;
    };
    const CGPoint away{sensors->midX(), sensors->midY()}, on{row->midX(), row->midY()};
    ASSERT_TRUE(vorn.ask({{"cmd", "mouse"}, {"to", {away.x, away.y}}})["ok"] == true);
    std::vector<uint32_t> dark = band(), lit;
    ASSERT_FALSE(dark.empty());
    // Moved there in steps, as a hand moves it.
    for (double k = 1; k <= 4; ++k)
        ASSERT_TRUE(vorn.ask({{"cmd", "mouse"}, {"to", {away.x + (on.x - away.x) * k / 4, away.y + (on.y - away.y) * k / 4}}})["ok"] == true);
    ASSERT_TRUE(test::eventually([&] { return differing(lit = band(), dark) > 40; })) << differing(lit, dark);
    ASSERT_TRUE(vorn.ask({{"cmd", "mouse"}, {"to", {away.x, away.y}}})["ok"] == true);
    std::vector<uint32_t> after;
    EXPECT_TRUE(test::eventually([&] { return differing(after = band(), dark) < 10; })) << differing(after, dark);
}

}  // namespace
}  // namespace vorn
