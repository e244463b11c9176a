// A web panel on a real X display, in the real web engine against a loopback page, driven as a
// person does: the page's script-drawn pixels are on the screen the X server has, a click and typed
// text from the keyboard (xdotool, through XTEST) reach the page's script at the page's own points,
// and while the panel's workspace is hidden the view asks the engine for no frames, then asks again
// and shows the page's new pixels when the workspace comes back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/graphics/Bitmap.h"
#include "support/LoopbackHTTPServer.h"
#include "support/WebTestPages.h"
#include "x11/VornOnXvfb.h"

namespace vorn::test {
namespace {

using nlohmann::json;

LoopbackHTTPServer::Reply x11WebSite(const LoopbackHTTPServer::Request& request) {
    if (request.path != "/page") return {404, "no such page"};
    // A red canvas the script draws, a box whose colour the script turns every tenth of a second
    // (the page never rests, so frames keep coming while it is asked for them), a field, and a title
    // that reports what reached the page.
    return htmlReply(
        "<html><head><title>loaded</title></head><body style='margin:0;background:#203040'>"
        "<canvas id=c width=300 height=200 style='position:absolute;left:0;top:0'></canvas>"
        "<div id=tick style='position:absolute;left:320px;top:0;width:40px;height:40px'></div>"
        "<input id=t style='position:absolute;left:0;top:260px;width:300px'><script>"
        "const g=c.getContext('2d');g.fillStyle='#ff0000';g.fillRect(0,0,300,200);"
        "let n=0;setInterval(()=>{tick.style.background=++n%2?'#fff':'#000'},100);"
        "let clicks=0;addEventListener('mousedown',e=>{document.title='click '+(++clicks)+' at '+e.clientX+','+e.clientY});"
        "addEventListener('click',()=>t.focus());"
        "t.addEventListener('input',()=>{document.title='typed '+t.value});"
        "</script></body></html>");
}

class X11WebPanel : public VornOnXvfb {
protected:
    LoopbackHTTPServer server{x11WebSite};

    void SetUp() override {
        VornOnXvfb::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::filesystem::create_directories(home() + "/.config/vorn");
        ASSERT_TRUE(writeFileAtomically(home() + "/.config/vorn/vorn.toml",
                                        "[[panel]]\nname = \"LOOP\"\nurl = \"" + server.url("/page") + "\"\n"));
    }
    json view() const {
        json views = ask({{"cmd", "web"}, {"do", "list"}}).value("views", json::array());
        return views.empty() ? json() : views[0];
    }
    std::string title() const { return view().value("title", ""); }
    uint64_t frames() const { return view().value("frames", uint64_t(0)); }
    bool asking() const { return view().value("asking", false); }
    // The panel's own X window, by its title among the program's windows, as the server has it.
    std::optional<CGRect> panelFrame() {
        json chrome = ask({{"cmd", "chrome"}});
        for (const auto& w : chrome.value("windows", json::array()))
            if (w.value("title", "") == "LOOP" && w.value("shown", false)) {
                const CGRect r = geometry(w["window"].get<uint32_t>());
                if (!r.isNull()) return r;
            }
        return std::nullopt;
    }
    // The screen's red pixels (the page's canvas) inside `area`.
    static int redIn(const Bitmap& shot, const CGRect& area) {
        return redPixels(shot, int(area.minX()), int(area.minY()), int(area.maxX()), int(area.maxY()));
    }
    bool xdotool(const std::vector<std::string>& args) { return tool("/usr/bin/xdotool", args).has_value(); }
};

TEST_F(X11WebPanel, ThePageIsOnTheScreenTakesAClickAndTypedTextAndAsksNoFramesWhileItsWorkspaceIsHidden) {
    ASSERT_TRUE(startVornOnServer()) << log();
    ASSERT_TRUE(within(30, [&] { return log().find("started ") != std::string::npos; })) << log();
    ASSERT_EQ(control("panel", {"open", "LOOP"}).value("ok", false), true) << log();
    ASSERT_TRUE(within(60, [&] { return title() == "loaded" && frames() > 0; })) << view().dump() << "\n" << log();
    EXPECT_EQ(view()["engine"], "running");
    std::optional<CGRect> panel;
    ASSERT_TRUE(within(20, [&] { return (panel = panelFrame()).has_value(); })) << ask({{"cmd", "chrome"}}).dump();

    // The canvas's 300 × 200 red pixels are on the screen, inside the panel.
    Bitmap shot;
    EXPECT_TRUE(within(20, [&] { return redIn(shot = screenshot("x11-web-panel"), *panel) > 300 * 200 * 9 / 10; }))
        << redIn(shot, *panel) << " red pixels in " << panel->minX() << "," << panel->minY();
    EXPECT_LT(redIn(shot, *panel), 300 * 200 * 11 / 10) << "the page is drawn at one pixel a point on this display";

    // Two clicks 100 and 30 pixels apart reach the page as many of its points apart: the page is
    // where it shows.
    struct Click {
        double x, y;
    };
    const Click clicks[] = {{60, 60}, {160, 90}};
    int at[2][2] = {{-1, -1}, {-1, -1}};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(xdotool({"mousemove", std::to_string(int(panel->minX() + clicks[i].x)),
                             std::to_string(int(panel->minY() + clicks[i].y)), "click", "1"}));
        const std::string heard = "click " + std::to_string(i + 1) + " at ";
        std::string got;
        ASSERT_TRUE(within(20, [&] { return (got = title()).rfind(heard, 0) == 0; })) << view().dump() << "\n" << log();
        ASSERT_EQ(std::sscanf(got.c_str() + heard.size(), "%d,%d", &at[i][0], &at[i][1]), 2) << got;
    }
    EXPECT_EQ(at[1][0] - at[0][0], 100);
    EXPECT_EQ(at[1][1] - at[0][1], 30);
    EXPECT_TRUE(at[0][0] >= 0 && at[0][1] >= 0 && at[1][0] < 300 && at[1][1] < 200) << "the clicks fell inside the canvas";

    // Keys typed on the keyboard fill the page's field (its click focused it).
    ASSERT_TRUE(xdotool({"type", "--delay", "50", "ok"}));
    EXPECT_TRUE(within(20, [&] { return title() == "typed ok"; })) << view().dump() << "\n" << log();

    // Workspace 2: the panel is parked off the screen and asks for no frames; the page keeps
    // changing, and no frame comes.
    ASSERT_TRUE(asking());
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-s", "1"}));
    ASSERT_TRUE(within(20, [&] { return word(root(), "_NET_CURRENT_DESKTOP") == 1; })) << log();
    EXPECT_TRUE(within(20, [&] { return !asking(); })) << view().dump();
    const uint64_t hidden = frames();
    EXPECT_FALSE(within(2, [&] { return frames() != hidden; })) << "frames came while the workspace was hidden";

    // Back on workspace 1 the view asks again, and the page's new pixels reach the screen.
    ASSERT_TRUE(tool("/usr/bin/wmctrl", {"-s", "0"}));
    EXPECT_TRUE(within(20, [&] { return asking() && frames() > hidden + 2; })) << view().dump();
    EXPECT_TRUE(within(20, [&] { return redIn(shot = screenshot("x11-web-panel-back"), *panel) > 300 * 200 * 9 / 10; }))
        << redIn(shot, *panel);
}

}  // namespace
}  // namespace vorn::test
