// vorn --desk x11 with other programs on the same display: what another program copies is what a paste
// in Vorn inserts, a drag from another program over Vorn's windows is answered (and refused where no
// view takes drops, as an alert's field does not), and on a display set
// to two pixels a point (xrdb's Xft.dpi) the desk is in points while Vorn's windows and the screenshot
// have every pixel.
#include <cairo.h>

#include <fstream>
#include <future>

#include "Platform/graphics/Bitmap.h"
#include "x11/VornOnXvfb.h"
#include "x11/XdndSource.h"

namespace vorn::test {
namespace {

CGRect rectOf(const json& r) { return CGRect(r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()); }

class X11Sharing : public VornOnXvfb {
protected:
    // A program of the display run to its end (xrdb, xclip -o); false when it fails or hangs.
    bool runToEnd(const std::vector<std::string>& argv) {
        clients_.push_back(server_->start(argv));
        XProcess* p = clients_.back().get();
        return within(20, [&] { return !p->running(); }) && p->exitCode() == 0;
    }
    std::string folder() const { return home() + "/sharing"; }
};

TEST_F(X11Sharing, WhatAnotherProgramCopiesIsWhatAPasteInVornInserts) {
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
    ASSERT_TRUE(startVornOnServer()) << log();
    ASSERT_TRUE(Paths::makeDirectories(folder()));
    for (const std::string text : {"copied in xclip \xE2\x9C\x93", "and copied again"}) {
        std::ofstream(folder() + "/copied", std::ios::binary) << text;
        // xclip holds the clipboard in the foreground until the test ends it.
        clients_.push_back(server_->start({"xclip", "-i", "-quiet", "-selection", "clipboard", folder() + "/copied"}));
        json answer;
        EXPECT_TRUE(within(20, [&] {
            answer = ask({{"cmd", "pasteboard"}});
            return answer.value("string", json()) == json(text);
        })) << answer.dump() << "\n" << log();
    }
}

TEST_F(X11Sharing, ADragFromAnotherProgramIsAnsweredAndRefusedOverAFieldThatTakesNoDrops) {
    json alert;
    auto chosen = saveProfileAlert(alert);
    ASSERT_TRUE(chosen.valid() && alert.is_object()) << log();
    for (const char* key : {"w", "o", "r", "k"}) ASSERT_EQ(ask({{"cmd", "key"}, {"key", key}})["ok"], true);
    // The field, where the alert's panel shows it.
    uint32_t panel = 0;
    json field;
    ASSERT_TRUE(within(10, [&] {
        const json texts = ask({{"cmd", "texts"}});
        for (auto& w : texts["windows"])
            for (auto& t : w["texts"])
                if (t["text"] == "work") panel = w["window"].get<uint32_t>(), field = t;
        return panel != 0;
    })) << ask({{"cmd", "texts"}}).dump();
    CGRect f = rectOf(field["frame"]);

    // Vorn's windows say they take drags, and answer every step of one; a text field takes no drops.
    XdndSource source(own_, xcb_setup_roots_iterator(xcb_get_setup(own_)).data->root, {{"UTF8_STRING", "-dropped"}});
    source.enter(panel);
    auto status = source.position(panel, int(f.maxX() - 2), int(f.midY()));
    ASSERT_TRUE(status) << "no XdndStatus\n" << log();
    EXPECT_FALSE(status->accepted);
    auto finished = source.drop(panel);
    ASSERT_TRUE(finished) << "no XdndFinished";
    EXPECT_FALSE(finished->accepted);
    json after = ask({{"cmd", "alert"}}).value("alert", json());
    ASSERT_TRUE(after.is_object());
    EXPECT_EQ(after["fields"][0]["text"], "work");

    // Escape cancels the alert, and the menu choice ends.
    ASSERT_EQ(ask({{"cmd", "key"}, {"key", "escape"}})["ok"], true);
    ASSERT_EQ(chosen.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

TEST_F(X11Sharing, AtTwoPixelsAPointTheDeskIsInPointsAndTheScreenshotHasEveryPixel) {
    if (std::system("command -v xrdb >/dev/null 2>&1") != 0) GTEST_SKIP() << "xrdb is not installed (scripts/setup installs it)";
    ASSERT_TRUE(Paths::makeDirectories(folder()));
    std::ofstream(folder() + "/resources") << "Xft.dpi:\t192\n";
    ASSERT_TRUE(runToEnd({"xrdb", "-nocpp", "-merge", folder() + "/resources"}));
    ASSERT_TRUE(startVornOnServer()) << log();
    clients_.push_back(server_->start({"xterm", "-fn", "fixed", "-T", "a term", "-e", "/bin/sh"}));
    json s;
    ASSERT_TRUE(within(30, [&] {
        s = state();
        return !s.is_null() && s["windows"].size() == 1;
    })) << s.dump() << "\n" << log();
    EXPECT_EQ(s["displays"][0]["frame"], json::array({0, 0, 800, 450})) << s.dump();
    EXPECT_NE(log().find("2 pixels a point (Xft.dpi)"), std::string::npos) << "the log says how it draws";
    // Below the menu bar, 24 points high.
    EXPECT_EQ(s["displays"][0]["visible"][1], 24) << s.dump();

    // The menu bar is 24 points, 48 pixels, high on the server.
    json chrome = ask({{"cmd", "chrome"}});
    uint32_t bar = 0;
    for (auto& w : chrome["windows"])
        if (w["what"] == "MenuBar") bar = w["window"].get<uint32_t>();
    ASSERT_NE(bar, 0u) << chrome.dump();
    EXPECT_TRUE(within(10, [&] { return geometry(bar) == CGRect(0, 0, 1600, 48); })) << geometry(bar).height();
    // The xterm is tiled in points and stands there in pixels: twice its frame, on its cell grid.
    uint32_t term = s["windows"][0]["window"].get<uint32_t>();
    std::string why;
    EXPECT_TRUE(tiledInSlots(1, s, why)) << why;
    CGRect frame = rectOf(s["windows"][0]["frame"]);
    EXPECT_GT(frame.width(), 400) << s.dump();
    EXPECT_TRUE(within(10, [&] {
        CGRect g = geometry(term);
        return g.minY() >= 48 && g == CGRect(frame.minX() * 2, frame.minY() * 2, frame.width() * 2, frame.height() * 2);
    })) << "the server has " << geometry(term).minX() << "," << geometry(term).minY() << " " << geometry(term).width()
        << "×" << geometry(term).height() << " for " << s["windows"][0]["frame"].dump();

    json shot = ask({{"cmd", "screenshot"}, {"dir", home() + "/shots"}});
    ASSERT_EQ(shot["ok"], true) << shot.dump();
    const std::string path = shot["files"][0].get<std::string>();
    if (const char* keep = std::getenv("VORN_KEEP_SHOTS"))
        std::filesystem::copy_file(path, std::string(keep) + "/x11-two-pixels-a-point.png",
                                   std::filesystem::copy_options::overwrite_existing);
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    Bitmap picture = Bitmap::adopt(png);
    EXPECT_EQ(picture.width(), 1600);
    EXPECT_EQ(picture.height(), 900);
    // The bar's colour down to its 47th pixel row.
    for (int y : {2, 24, 46}) {
        Color c = picture.pixel(8, y);
        EXPECT_NEAR(c.red, 0.93, 0.03) << "row " << y;
        EXPECT_NEAR(c.blue, 0.95, 0.03) << "row " << y;
    }
}

}  // namespace
}  // namespace vorn::test
