// Web panels on the running desk in the real web engine, against a loopback site: the page's
// script-drawn pixels in the driver's screenshot, a click and typed keys reaching the page's script
// (and what they change on a page left still reaching the screen),
// a renderer crash reloading the page, a cookie kept by its panel across a restart and absent from
// another panel, the page's own full screen taking the display and leaving it; and, with the engine hidden, the page read as text under the line saying so.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "support/LoopbackHTTPServer.h"
#include "support/TestSupport.h"
#include "support/WebTestPages.h"
#include "tests/e2e/DriverReadings.h"
#include "tests/e2e/RunningVorn.h"
#include "tests/e2e/WebPanelReadings.h"

namespace vorn {
namespace {

using nlohmann::json;

test::LoopbackHTTPServer::Reply site(const test::LoopbackHTTPServer::Request& request) {
    if (request.path == "/full")
        // A click asks for the page to fill the screen, the next one to leave it; the title follows
        // the page's full screen.
        return test::htmlReply(
                "<html><head><title>windowed</title></head><body style='margin:0;background:#00c000'><script>"
                "addEventListener('click',()=>(document.fullscreenElement?document.exitFullscreen():document.documentElement.requestFullscreen())"
                ".catch(e=>{document.title='refused '+e.message}));"
                "document.addEventListener('fullscreenchange',()=>{document.title=document.fullscreenElement?'full':'left'});"
                "</script></body></html>");
    if (request.path != "/page") return {404, "no such page"};
    // A red canvas the script draws, a field, and a title that reports what reached the page and
    // the cookie it found when it loaded (set then for the next load).
    return test::htmlReply(
            "<html><head><title>Loopback page</title></head><body style='margin:0;background:#203040'>"
            "<canvas id=c width=300 height=200 style='position:absolute;left:0;top:0'></canvas>"
            "<p style='position:absolute;top:220px;color:white'>Text of the loopback page</p>"
            "<input id=t style='position:absolute;left:0;top:260px'><script>"
            "const g=c.getContext('2d');g.fillStyle='#ff0000';g.fillRect(0,0,300,200);"
            "const found=document.cookie;document.cookie='visit=1; max-age=86400';"
            "document.title='loaded cookie='+found;"
            "addEventListener('mousedown',e=>{document.title='click '+e.clientX+','+e.clientY});addEventListener('click',()=>t.focus());"
            "t.addEventListener('input',()=>{document.title='typed '+t.value;g.fillStyle='#0000ff';g.fillRect(0,0,300,200)});"
            "</script></body></html>");
}

struct WebPanelEndToEnd : ::testing::Test {
    test::TempDir home{"vorn-e2e-web"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv desk{"VORN_DESK", std::string(VORN_FIXTURES_DIR) + "/desk/empty-desk.json"};
    test::LoopbackHTTPServer server{site};

    WebPanelEndToEnd() {
        std::filesystem::create_directories(home / ".config/vorn");
        const std::string url = server.url("/page");
        EXPECT_TRUE(writeFileAtomically(home / ".config/vorn/vorn.toml",
                                      "[[panel]]\nname = \"LOOP\"\nurl = \"" + url + "\"\n\n[[panel]]\nname = \"OTHER\"\nurl = \"" + url +
                                          "\"\n\n[[panel]]\nname = \"FULL\"\nurl = \"" + server.url("/full") + "\"\n"));
    }
    static bool started(RunningVorn& vorn) { return test::vornStarted(vorn); }
    static json views(RunningVorn& vorn) { return test::webViews(vorn); }
    static json view(RunningVorn& vorn, size_t index) { return test::webView(vorn, index); }
    static bool titled(RunningVorn& vorn, size_t index, const std::string& title, double seconds = 20) {
        return test::webViewTitled(vorn, index, title, seconds);
    }
    static std::optional<json> frameOf(RunningVorn& vorn, const std::string& title) { return test::windowFrame(vorn, title); }
};

TEST_F(WebPanelEndToEnd, APagesPixelsInputCrashAndCookies) {
    {
        RunningVorn vorn{home.path()};
        ASSERT_TRUE(vorn.ok());
        ASSERT_TRUE(started(vorn)) << vorn.log();
        ASSERT_EQ(vorn.control("panel", {"open", "LOOP"}).value("ok", false), true) << vorn.log();
        ASSERT_TRUE(titled(vorn, 0, "loaded cookie=", 30)) << views(vorn).dump() << vorn.log();
        EXPECT_EQ(view(vorn, 0)["engine"], "running");
        ASSERT_TRUE(test::eventually([&] { return view(vorn, 0).value("frames", 0) > 0; }, 20)) << views(vorn).dump();

        // The script's red canvas is in the screenshot of the desk.
        auto redIn = [&](const Bitmap& shot) { return test::redPixels(shot, 0, 0, shot.width(), shot.height(), 2); };
        std::optional<Bitmap> shot;
        ASSERT_TRUE(test::eventually([&] {
            shot = test::driverScreenshot(vorn, home / "shots", 1);
            return shot && redIn(*shot) > 5000;
        }, 20)) << (shot ? redIn(*shot) : -1);
        if (const char* keep = std::getenv("VORN_KEEP_SHOTS")) (void)shot->writePNG(std::string(keep) + "/web-panel.png");

        // The page is left still (no new frame for a second and a half): what changes on it after that
        // still reaches the screen.
        uint64_t frames = view(vorn, 0).value("frames", uint64_t(0));
        auto since = std::chrono::steady_clock::now();
        ASSERT_TRUE(test::eventually([&] {
            const uint64_t now = view(vorn, 0).value("frames", uint64_t(0));
            if (now != frames) frames = now, since = std::chrono::steady_clock::now();
            return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(1500);
        }, 30)) << views(vorn).dump();

        // A click into the page reaches its script at the page's point; typed keys fill its field and
        // paint the canvas blue, which the desk's screenshot shows.
        auto frame = frameOf(vorn, "LOOP");
        ASSERT_TRUE(frame) << vorn.ask({{"cmd", "state"}}).dump();
        const double left = (*frame)[0].get<double>(), top = (*frame)[1].get<double>();
        ASSERT_EQ(vorn.ask({{"cmd", "click"}, {"at", {left + 60, top + 50}}}).value("ok", false), true);
        ASSERT_TRUE(test::eventually([&] { return view(vorn, 0).value("title", "").rfind("click ", 0) == 0; }, 20))
            << views(vorn).dump();
        for (const char* key : {"o", "k"}) ASSERT_EQ(vorn.ask({{"cmd", "key"}, {"key", key}}).value("ok", false), true);
        EXPECT_TRUE(titled(vorn, 0, "typed ok")) << views(vorn).dump();
        auto blueIn = [&](const Bitmap& shot) { return test::purePixels(shot, false, false, true, 0, 0, shot.width(), shot.height(), 2); };
        EXPECT_TRUE(test::eventually([&] {
            shot = test::driverScreenshot(vorn, home / "shots", 1);
            return shot && blueIn(*shot) > 5000 && redIn(*shot) < 500;
        }, 20)) << (shot ? blueIn(*shot) : -1) << " blue, " << (shot ? redIn(*shot) : -1) << " red";

        // The renderer crashes: the panel loads its page again.
        ASSERT_EQ(vorn.ask({{"cmd", "web"}, {"do", "crash"}, {"view", 0}}).value("ok", false), true);
        ASSERT_TRUE(test::eventually([&] { return vorn.log().find("web process terminated") != std::string::npos; }, 20)) << vorn.log();
        EXPECT_TRUE(titled(vorn, 0, "loaded cookie=visit=1", 30)) << views(vorn).dump();
        ASSERT_TRUE(vorn.stop().has_value());
    }
    // After a restart the panel's store still has its cookie; another panel's store never had it.
    RunningVorn again{home.path()};
    ASSERT_TRUE(again.ok());
    ASSERT_TRUE(started(again)) << again.log();
    ASSERT_EQ(again.control("panel", {"open", "LOOP"}).value("ok", false), true);
    EXPECT_TRUE(titled(again, 0, "loaded cookie=visit=1", 30)) << views(again).dump();
    ASSERT_EQ(again.control("panel", {"open", "OTHER"}).value("ok", false), true);
    EXPECT_TRUE(titled(again, 1, "loaded cookie=", 30)) << views(again).dump();
}

// The page's own click enters full screen; it is left by the page (another click) and by Escape
// typed on the desk. While full, nothing of the desk's chrome (its menu bar) covers the page.
TEST_F(WebPanelEndToEnd, APageTakesTheWholeScreenAndLeavesIt) {
    RunningVorn vorn{home.path()};
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    ASSERT_EQ(vorn.control("panel", {"open", "FULL"}).value("ok", false), true) << vorn.log();
    ASSERT_TRUE(titled(vorn, 0, "windowed", 30)) << views(vorn).dump() << vorn.log();
    auto frame = frameOf(vorn, "FULL");
    ASSERT_TRUE(frame) << vorn.ask({{"cmd", "state"}}).dump();
    const double left = (*frame)[0].get<double>(), top = (*frame)[1].get<double>();
    auto isGreen = [](const Color& c) { return c.green > 0.6 && c.red < 0.2 && c.blue < 0.2; };
    // The share of the screenshot that is the page's green, and of its top 40 rows (where the
    // menu bar is).
    struct Share {
        double all = 0, top = 0;
    };
    auto greenShare = [&](const Bitmap& shot) {
        int green = 0, all = 0, topGreen = 0, topAll = 0;
        for (int y = 0; y < shot.height(); y += 2)
            for (int x = 0; x < shot.width(); x += 4, ++all) {
                const bool g = isGreen(shot.pixel(x, y));
                green += g;
                if (y < 40) ++topAll, topGreen += g;
            }
        return Share{all ? double(green) / all : 0.0, topAll ? double(topGreen) / topAll : 0.0};
    };
    struct Way {
        const char* name;
        json ask;
    };
    const Way ways[] = {{"the page's click", {{"cmd", "click"}, {"at", {200, 200}}}},
                        {"Escape", {{"cmd", "key"}, {"key", "escape"}}}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_EQ(vorn.ask({{"cmd", "click"}, {"at", {left + 80, top + 80}}}).value("ok", false), true);
        ASSERT_TRUE(titled(vorn, 0, "full")) << views(vorn).dump();
        EXPECT_TRUE(test::eventually([&] { return view(vorn, 0).value("fullscreen", false); })) << views(vorn).dump();
        // The page's green fills the display, its top rows too.
        std::optional<Bitmap> shot;
        EXPECT_TRUE(test::eventually([&] {
            shot = test::driverScreenshot(vorn, home / "shots", 1);
            return shot && greenShare(*shot).all > 0.99 && greenShare(*shot).top > 0.99;
        }, 20)) << (shot ? greenShare(*shot).all : -1) << " " << (shot ? greenShare(*shot).top : -1);
        if (const char* keep = std::getenv("VORN_KEEP_SHOTS"); keep && shot) (void)shot->writePNG(std::string(keep) + "/web-fullscreen.png");

        ASSERT_EQ(vorn.ask(way.ask).value("ok", false), true);
        EXPECT_TRUE(titled(vorn, 0, "left")) << views(vorn).dump();
        EXPECT_TRUE(test::eventually([&] { return !view(vorn, 0).value("fullscreen", true); })) << views(vorn).dump();
        EXPECT_TRUE(test::eventually([&] {
            shot = test::driverScreenshot(vorn, home / "shots", 1);
            return shot && greenShare(*shot).all < 0.8;
        }, 20)) << "the page is back in its tile";
    }
}

TEST_F(WebPanelEndToEnd, WithoutTheEngineThePageIsReadAsLabelledText) {
    test::ScopedEnv hidden{"VORN_WEB_ENGINE", "none"};
    RunningVorn vorn{home.path()};
    ASSERT_TRUE(vorn.ok());
    ASSERT_TRUE(started(vorn)) << vorn.log();
    ASSERT_EQ(vorn.control("panel", {"open", "LOOP"}).value("ok", false), true);
    ASSERT_TRUE(test::eventually([&] { return view(vorn, 0).value("loaded", false); }, 20)) << views(vorn).dump();
    EXPECT_EQ(view(vorn, 0)["engine"], "missing");
    EXPECT_TRUE(test::eventually([&] { return test::driverText(vorn, "The web engine is not installed").has_value(); }))
        << json(test::driverTexts(vorn)).dump();
    EXPECT_NE(view(vorn, 0)["shown"].dump().find("Text of the loopback page"), std::string::npos) << views(vorn).dump();
}

}  // namespace
}  // namespace vorn
