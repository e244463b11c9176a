/*
 * Runs the built program as a separate process on a simulated desk, with a temporary folder as
 * HOME, and checks it from outside. A test sets the environment and any files the program should
 * find, starts it through RunningVorn, waits for the driver's socket and then sends JSON commands
 * with ask. Results are read back from the answers, the log, the screenshots and the files the
 * program writes under HOME. Since these lag behind a command, they are mostly polled with
 * eventually. The order of the locals matters: the environment must stand before RunningVorn is
 * built, and the program's handle is destroyed before the folder it uses.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <set>
#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Image.h"
#include "VornCore/theme/Palette.h"
#include "support/TestSupport.h"
#include "support/UnixLine.h"
#include "tests/e2e/RunningVorn.h"


namespace vorn {
namespace {

using nlohmann::json;

#include "support/UnixLine.h"
#include "tests/e2e/RunningVorn.h"
TEST(DeskDriverEndToEnd, OpensAWindowAndGetsAPictureOfTheDisplay) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); })) << vorn.log();
    // The pid ties the line to this very process. The verdict at its end follows the desk in use:
    // ok on the default desk, MISSING with the two-display desk file of the next test.
    EXPECT_NE(vorn.log().find("Vorn trial starting (pid " + std::to_string(vorn.pid()) + ", _AXUIElementGetWindow ok)"),
              std::string::npos)
        << vorn.log();

    json opened = vorn.ask({{"cmd", "open"}, {"app", "Preview"}, {"title", "e2e.pdf"}, {"frame", {300, 200, 640, 480}}});
    ASSERT_TRUE(opened.is_object() && opened["ok"] == true) << opened;
    json state = vorn.ask({{"cmd", "state"}});
    ASSERT_TRUE(state["ok"] == true);
    // The new window is expected at the head of the list, ahead of those the default desk already
    // had.
    EXPECT_EQ(state["windows"][0]["window"], opened["window"]);
    EXPECT_EQ(state["windows"][0]["title"], "e2e.pdf");

    json shot = vorn.ask({{"cmd", "screenshot"}, {"dir", home / "shots"}});
    ASSERT_TRUE(shot["ok"] == true) << shot;
    ASSERT_EQ(shot["files"].size(), 1u);
    auto png = readWholeFile(shot["files"][0].get<std::string>());
    ASSERT_TRUE(png);
    // The header's height occupies bytes 20 to 23, so a shorter file would make be32(20) read past
    // the end.
    ASSERT_GT(png->size(), 24u);
    EXPECT_EQ(png->substr(1, 3), "PNG");
    // Width and height in the header: the default display is 1512 × 982 points, backed at 2×.
    auto be32 = [&](size_t at) {
        // Big-endian, as PNG stores it. Each byte passes through uint8_t because char may be
        // signed: 3024 is 00 00 0B D0, and D0 taken as a negative char would fill the upper bits
        // with ones and spoil the sum.
        return (uint32_t(uint8_t((*png)[at])) << 24) | (uint32_t(uint8_t((*png)[at + 1])) << 16) |
               (uint32_t(uint8_t((*png)[at + 2])) << 8) | uint32_t(uint8_t((*png)[at + 3]));
    };
    EXPECT_EQ(be32(16), 2 * 1512u);
    EXPECT_EQ(be32(20), 2 * 982u);
}

TEST(DeskDriverEndToEnd, LoadsTheDeskFileNamedInTheEnvironment) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv deskFile("VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/two-displays.json");
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); })) << vorn.log();
    // This verdict differs from the default desk's, so the line also shows that the named file was
    // loaded.
    EXPECT_NE(vorn.log().find("_AXUIElementGetWindow MISSING)"), std::string::npos) << vorn.log();
    json state = vorn.ask({{"cmd", "state"}});
    ASSERT_TRUE(state["ok"] == true) << state;
    EXPECT_EQ(state["displays"].size(), 2u);
}

TEST(DeskDriverEndToEnd, FifosInPlaceOfTheSettingsFilesNeverStopTheProgram) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    const std::string config = home / ".config/vorn/vorn.toml";
    const std::string prefs = home / "Library/Preferences/com.telvane.vorn.json";
    ASSERT_TRUE(Paths::makeDirectories(Paths::parent(config)));
    ASSERT_TRUE(Paths::makeDirectories(Paths::parent(prefs)));
    // Opening a FIFO for reading normally blocks until somebody opens it for writing, which nobody
    // does here. A plain read of either file would therefore hang the start, and the socket would
    // not appear or not answer.
    ASSERT_EQ(::mkfifo(config.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(prefs.c_str(), 0600), 0);
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); })) << vorn.log();
    json state = vorn.ask({{"cmd", "state"}});
    EXPECT_TRUE(state.is_object() && state["ok"] == true) << state << vorn.log();
    EXPECT_NE(vorn.log().find("config: cannot read " + config), std::string::npos) << vorn.log();
    struct stat st{};
    // A save that writes a new file and renames it over the path would leave a regular file here;
    // lstat looks at the path's own entry without following a link.
    ASSERT_EQ(::lstat(prefs.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the preferences FIFO is never replaced";
}


// The console chrome on the default desk: the bar squeezed to the 1512-point display, a rail row per
// window in rail.json, the chrome in the driver's screenshot, and a click on a row focusing its window.
TEST(ConsoleWindowEndToEnd, DrawsTheChromeExportsTheRailAndFocusesAClickedRow) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); })) << vorn.log();
    const std::string railFile = home / "Library/Application Support/Vorn/rail.json";
    json rail;
    // A missing or half-written file parses to a discarded value, not an exception; is_object must
    // come first, since indexing such a value would throw.
    ASSERT_TRUE(test::eventually([&] {
        rail = json::parse(readWholeFile(railFile).value_or(""), nullptr, false);
        return rail.is_object() && rail["rows"].size() == 5;
    })) << rail;
    EXPECT_NE(vorn.log().find("bar: 1512 pt available \u2014 squeeze 86%"), std::string::npos) << vorn.log();
    json state = vorn.ask({{"cmd", "state"}});
    std::set<int64_t> windows;
    // Candidates are layer 0 windows that are not the program's own. The check runs one way: a row
    // must match a window, while a window without a row would pass.
    for (const auto& w : state["windows"])
        if (w["layer"] == 0 && !w["own"].get<bool>()) windows.insert(w["window"].get<int64_t>());
    for (const auto& row : rail["rows"]) EXPECT_TRUE(windows.contains(row["id"].get<int64_t>())) << row;

    // The tolerance is per channel and strict, to absorb small rendering differences; alpha is not
    // compared.
    auto same = [](const Color& a, const Color& b) {
        return std::abs(a.red - b.red) < 0.04 && std::abs(a.green - b.green) < 0.04 && std::abs(a.blue - b.blue) < 0.04;
    };
    const json& first = rail["rows"][0];
    double rowY = first["y"].get<double>() + 23, railEdge = first["w"].get<double>() + 2;
    // The launch power-up sweeps a wave of light over the chrome first; on a loaded machine it can
    // still be passing when the rail is written, so the shot is taken again until it has gone.
    json shot;
    // Starts as an error so that, if no screenshot succeeds, the assertion below has a message to
    // print. The at helper dereferences it, so it may be called only once a load has succeeded.
    Result<Image, std::string> image = Result<Image, std::string>(tl::unexpect, "no shot");
    // Takes points and samples pixels at the 2× backing: x 300 reads pixel column 600.
    auto at = [&](double x, double y) { return image->bitmap().pixel(int(x * 2), int(y * 2)); };
    // The default palette's ground: the data panel below the nav pads has text of its own, whose
    // width follows the machine's figures, so no fixed point of the shot is safely bare ground.
    const SRGBColour coralGround = Palette::find("Coral")->ground;
    const Color ground{coralGround.r, coralGround.g, coralGround.b, 1.0};
    // The outcome is kept rather than asserted at once, so that a failed command or an unreadable
    // picture is reported first. The colour checks that follow all read the last shot taken here.
    bool settled = test::eventually([&] {
        shot = vorn.ask({{"cmd", "screenshot"}, {"dir", home / "shots"}});
        if (shot["ok"] != true) return false;
        image = Image::load(shot["files"][0].get<std::string>());
        if (!image) return false;
        return same(at(railEdge, rowY), ground);
    });
    ASSERT_TRUE(shot["ok"] == true) << shot;
    ASSERT_TRUE(image) << image.error();
    EXPECT_TRUE(settled) << "the palette ground in the rail's margin beside the rows ";
    double cogY = rail["cog"]["y"].get<double>();
    Color appPill = at(300, cogY + 13);
    // The footer band: scan up from the bottom of the display for the application pill's accent.
    bool footer = false;
    // Row 981 is the last of the 982-point display. The scan moves up a point at a time, stops at
    // the first match and gives up after 801, so an accent higher up does not count.
    for (double y = 981; y > 800 && !footer; y -= 1) footer = same(at(400, y), appPill);
    EXPECT_TRUE(footer) << "accent 0 on the footer band and in the application-name pill";
    Color arm = at(240, cogY + 5);
    EXPECT_FALSE(same(arm, ground)) << "the head elbow's arm is painted in the band colour";
    // A second point 40 points to the left has the same colour, so the first sample did not just
    // hit a glyph or an edge.
    EXPECT_TRUE(same(arm, at(200, cogY + 5)));

    const json& row = rail["rows"][1];
    json clicked = vorn.ask({{"cmd", "click"}, {"at", {row["x"].get<double>() + 60, row["y"].get<double>() + 23}}});
    ASSERT_TRUE(clicked["ok"] == true) << clicked;
    EXPECT_TRUE(test::eventually([&] {
        json now = json::parse(readWholeFile(railFile).value_or(""), nullptr, false);
        if (!now.is_object()) return false;
        // The row is looked up by id, not position, so a reordered rail still matches; a rail
        // without it counts as not yet and is read again.
        for (const auto& r : now["rows"])
            if (r["id"] == row["id"]) return r["focused"] == true;
        return false;
    })) << readWholeFile(railFile).value_or("");
}

TEST(DeskDriverEndToEnd, RoutedBannerIsFiledAndLeavesTheDesk) {
    test::TempDir home{"vorn-e2e"};
    test::ScopedEnv env("HOME", home.path());
    test::ScopedEnv noDesk("VORN_DESK", std::nullopt);
    // Switched on with Mail routed at an earlier run; nothing in Notification Center at start, so the
    // first banner is a new one and is routed, not taken into the baseline.
    const std::string prefs = home / "Library/Preferences/com.telvane.vorn.json";
    ASSERT_TRUE(Paths::makeDirectories(Paths::parent(prefs)));
    ASSERT_TRUE(writeFileAtomically(prefs, R"({"comms.enabled": true, "comms.routes": {"Mail": "route"}})"));
    RunningVorn vorn(home.path());
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(test::eventually([&] { return Paths::exists(vorn.socket()); })) << vorn.log();
    // The banner must wait for this line: posted earlier, it could be counted among those already
    // there and would then stay.
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("comms: baseline") != std::string::npos; })) << vorn.log();
    json posted = vorn.ask({{"cmd", "banner"}, {"app", "Mail"}, {"title", "Weekly figures"}, {"body", "All attached"}});
    ASSERT_TRUE(posted["ok"] == true) << posted;
    EXPECT_TRUE(test::eventually([&] { return vorn.ask({{"cmd", "banners"}})["banners"].empty(); })) << vorn.log();
    // Polled apart from the banner's disappearance, as the log line may come later than the
    // removal.
    EXPECT_TRUE(test::eventually([&] {
        return vorn.log().find("comms: filed Mail \u00b7 banner dismissed") != std::string::npos;
    })) << vorn.log();
    // Another application's banner passes and stays.
    vorn.ask({{"cmd", "banner"}, {"app", "Notes"}, {"title", "Shopping"}, {"body", "milk"}});
    // The first half holds from the start, so the wait is really for Notes to appear in the
    // preferences. That shows the banner has been noticed, which gives the absence of a filed line
    // its meaning.
    ASSERT_TRUE(test::eventually([&] { return vorn.log().find("comms: filed Notes") == std::string::npos &&
                                              readWholeFile(prefs).value_or("").find("Notes") != std::string::npos; }))
        << vorn.log();
    // Mail's banner has gone, so the one left is that of Notes.
    EXPECT_EQ(vorn.ask({{"cmd", "banners"}})["banners"].size(), 1u);
}

}  // namespace
}  // namespace vorn
