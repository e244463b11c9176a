// The rail on a real display: two windows of one application are told apart by their titles, and a
// retitled one reads its new title; an application with one window keeps its name; a program that
// draws no icon of its own shows the one its desktop entry names.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Image.h"
#include "VornCore/text/UnicodeText.h"
#include "support/FixtureTree.h"
#include "e2e/ProgramRun.h"
#include "x11/VornOnXvfb.h"

namespace vorn::test {
namespace {

using nlohmann::json;

class X11Rail : public VornOnXvfb {
protected:
    // Every text vorn's own windows read now, upper-cased.
    std::set<std::string> railTexts() const {
        std::set<std::string> out;
        json t = ask({{"cmd", "texts"}});
        for (auto& w : t.value("windows", json::array()))
            for (auto& e : w.value("texts", json::array())) out.insert(UnicodeText::upper(e.value("text", "")));
        return out;
    }
};

TEST_F(X11Rail, TwoWindowsOfOneApplicationShowTheirOwnTitles) {
    json s;
    std::string why;
    ASSERT_TRUE(startWithThreeTiles(s, why)) << why << "\n" << s.dump() << "\n" << log();
    std::set<std::string> texts;
    auto shows = [&](std::initializer_list<const char*> wanted) {
        texts = railTexts();
        for (const char* w : wanted)
            if (!texts.count(w)) return false;
        return true;
    };
    // xlogo alone keeps its application's name; our client's two windows read "one" and "two" (the
    // bar still names the focused application, whichever it is).
    EXPECT_TRUE(within(20, [&] { return shows({"ONE", "TWO", "XLOGO"}); })) << json(texts).dump();
    // Other programs read the name the rail gives a window where it is not the window's title
    // (_NET_WM_VISIBLE_NAME): xlogo's application name; "one" and "two" show their own titles.
    uint32_t logo = 0, one = 0;
    for (auto& [n, w] : windowsOf(state())) {
        if (w.value("app", "") == "XLogo") logo = n;
        if (w.value("title", "") == "one") one = n;
    }
    ASSERT_TRUE(logo && one) << state().dump();
    EXPECT_TRUE(within(20, [&] { return UnicodeText::upper(textOf(own_, logo, "_NET_WM_VISIBLE_NAME")) == "XLOGO"; }))
        << textOf(own_, logo, "_NET_WM_VISIBLE_NAME");
    EXPECT_EQ(textOf(own_, one, "_NET_WM_VISIBLE_NAME"), "");

    ProgramResult renamed = run_program("/usr/bin/xdotool", {"search", "--name", "^two$", "set_window", "--name", "renamed"},
                                        {"DISPLAY=" + server_->display()});
    ASSERT_EQ(renamed.code, 0) << renamed.err;
    EXPECT_TRUE(within(20, [&] { return shows({"ONE", "RENAMED"}) && !texts.count("TWO"); })) << json(texts).dump();
}

// A program without _NET_WM_ICON whose class a desktop entry names (in a private XDG_DATA_DIRS): its
// rail row shows the entry's icon from the theme, a picture opaque on its left two fifths only, as
// the rail draws icons (their shape in the row's accent) over the row's left end.
TEST_F(X11Rail, AProgramWithoutItsOwnIconShowsItsDesktopEntrysIcon) {
    FixtureTree data;
    data.write("share/applications/org.example.Painter.desktop",
               "[Desktop Entry]\nType=Application\nName=Painter\nExec=painter\nIcon=painter\nStartupWMClass=PaintBox\n");
    data.write("share/icons/hicolor/index.theme",
               "[Icon Theme]\nName=Hicolor\nDirectories=256x256/apps\n\n[256x256/apps]\nSize=256\nType=Fixed\n");
    data.write("share/icons/hicolor/256x256/apps/painter.png", "");  // its folders
    Bitmap picture(256, 256);
    GraphicsContext ctx(picture, 1);
    ctx.setFillColor(Color::rgb255(255, 128, 0));
    ctx.fill(CGRect(0, 0, 256 * 0.4, 256));
    ASSERT_TRUE(picture.writePNG(data.root() + "/share/icons/hicolor/256x256/apps/painter.png"));

    auto env = server_->environment();
    env.push_back("XDG_DATA_DIRS=" + data.root() + "/share");
    env.push_back("XDG_DATA_HOME=" + data.root() + "/home");
    vorn_ = startVorn({"--desk", "x11"}, env);
    ASSERT_TRUE(within(20, [&] { return Paths::exists(home() + "/Library/Application Support/Vorn/desk.sock"); })) << log();
    ASSERT_TRUE(ours({"--class", "paintbox,PaintBox", "--title", "painted"}));

    json row;
    const std::string railFile = home() + "/Library/Application Support/Vorn/rail.json";
    ASSERT_TRUE(within(20, [&] {
        json rail = json::parse(readWholeFile(railFile).value_or(""), nullptr, false);
        for (auto& r : rail.is_object() ? rail["rows"] : json::array())
            if (UnicodeText::upper(r.value("name", "")) == "PAINTBOX") row = r;  // its application's name
        return !row.is_null();
    })) << log();
    const CGRect r = rectOf(row);
    // The icon stands square at the row's left end, 1.7 rows high, centred on the row: along a line
    // near the row's top, its left two fifths are tinted and the rest is the bare row.
    const double side = 1.7 * r.height();
    auto colourAt = [](const Bitmap& b, double x, double y) { return b.pixel(int(x), int(y)); };
    auto differs = [](const Color& a, const Color& b) {
        return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)}) > 0.04;
    };
    std::string why;
    EXPECT_TRUE(within(20, [&] {
        json shot = ask({{"cmd", "screenshot"}, {"dir", home() + "/shots"}});
        if (shot["ok"] != true) return why = "no screenshot: " + shot.dump(), false;
        auto image = Image::load(shot["files"][0].get<std::string>());
        if (!image) return why = image.error(), false;
        const Bitmap& b = image->bitmap();
        const double y = r.minY() + 3;
        const Color bare = colourAt(b, r.minX() + 0.7 * side, y);
        for (double share : {0.05, 0.15, 0.25, 0.35})
            if (!differs(colourAt(b, r.minX() + share * side, y), bare))
                return why = "no icon at " + std::to_string(share) + " of its width", false;
        for (double share : {0.45, 0.55, 0.65})
            if (differs(colourAt(b, r.minX() + share * side, y), bare))
                return why = "ink past the icon's edge at " + std::to_string(share), false;
        return true;
    })) << why << "\n" << row.dump() << "\n" << log();
}

}  // namespace
}  // namespace vorn::test
