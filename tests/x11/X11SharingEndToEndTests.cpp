// vorn --desk x11 with other programs on the same display: what another program copies is what a paste
// in Vorn inserts, a drag from another program over Vorn's windows is answered (and refused where no
// view takes drops, as an alert's field does not), and on a display set
// to two pixels a point (xrdb's Xft.dpi) the desk is in points while Vorn's windows and the screenshot
// have every pixel.
#include <cairo.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <future>

#include "Platform/graphics/Bitmap.h"
#include "e2e/ProgramRun.h"
#include "x11/VornOnXvfb.h"
#include "x11/XdndSource.h"

namespace vorn::test {
namespace {

class X11Sharing : public VornOnXvfb {
protected:
    std::string folder() const { return home() + "/sharing"; }

    // The own window whose title starts with `title`, shown: its X id and frame (0 when none).
    std::pair<uint32_t, CGRect> ownWindow(const std::string& title) const {
        json c = ask({{"cmd", "chrome"}});
        for (auto& w : c.value("windows", json::array()))
            if (w.value("shown", false) && w.value("title", "").rfind(title, 0) == 0)
                return {w["window"].get<uint32_t>(), rectOf(w["frame"])};
        return {0, CGRect::null()};
    }
    // The terminal view's text in the tile's window and where it lies: of its texts, the one of many lines.
    std::optional<std::pair<std::string, CGRect>> tileText(uint32_t window) const {
        for (auto& w : ask({{"cmd", "texts"}}).value("windows", json::array())) {
            if (w.value("window", 0u) != window) continue;
            for (auto& t : w.value("texts", json::array())) {
                const std::string text = t.value("text", "");
                if (t.contains("frame") && std::count(text.begin(), text.end(), '\n') >= 5) return std::pair{text, rectOf(t["frame"])};
            }
        }
        return std::nullopt;
    }
    // A drag with the left button through XTEST from the test's own connection, in server pixels.
    void dragOnServer(CGPoint from, CGPoint to) {
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(own_)).data->root;
        auto move = [&](CGPoint p) {
            xcb_test_fake_input(own_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(p.x), int16_t(p.y), 0);
        };
        move(from);
        xcb_test_fake_input(own_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (int i = 1; i <= 8; ++i) move(CGPoint{from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8});
        xcb_test_fake_input(own_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(own_);
    }
    void middleClickOnServer(CGPoint at) {
        xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(own_)).data->root;
        xcb_test_fake_input(own_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, int16_t(at.x), int16_t(at.y), 0);
        xcb_test_fake_input(own_, XCB_BUTTON_PRESS, 2, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(own_, XCB_BUTTON_RELEASE, 2, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(own_);
    }
    // A shell's terminal tile, whose prompt is "$ ", shown: its session id (its session ends with the
    // test, through `ended`) and its own window.
    bool openShellTile(std::string& id, std::pair<uint32_t, CGRect>& tile, std::shared_ptr<void>& ended, std::string& why) {
        ProgramResult made = term({"new", "--", "/usr/bin/env", "PS1=$ ", "/bin/sh"});
        id = json::parse(made.out, nullptr, false).value("id", "");
        if (made.code != 0 || id.size() != 8) {
            why = made.out + made.err;
            return false;
        }
        ended = std::shared_ptr<void>(nullptr, [this, id](void*) { term({"kill", id}); });
        if (within(20, [&] { return (tile = ownWindow("VORN\u00B7TERM")).first != 0; })) return true;
        why = ask({{"cmd", "chrome"}}).dump();
        return false;
    }
    // A click in the terminal's text, where it is once the tile stands still, gives it the keys.
    bool focusTile(uint32_t window) {
        return within(30, [&] {
            auto before = tileText(window);
            auto now = tileText(window);
            if (!before || !now || before->second != now->second) return false;
            return click(now->second.midX(), now->second.midY()) && within(3, [&] { return inputFocus() == window; });
        });
    }
    // Types `command` and Return into the focused tile, and selects with a drag the line it prints,
    // from its first cell to past its end.
    bool runAndSelectItsOutput(uint32_t window, const std::string& command, const std::string& output, std::string& why) {
        if (!type(command) || ask({{"cmd", "key"}, {"key", "return"}})["ok"] != true) {
            why = "the keys were not taken";
            return false;
        }
        std::optional<std::pair<std::string, CGRect>> shown;
        int row = -1;
        if (!within(20, [&] {
                shown = tileText(window);
                if (!shown) return false;
                std::istringstream lines(shown->first);
                int at = 0;
                for (std::string line; std::getline(lines, line); ++at)
                    if (line == output) row = at;
                return row >= 0;
            })) {
            why = shown ? shown->first : "no terminal text";
            return false;
        }
        const CGRect area = shown->second;
        const double rowHeight = area.height() / double(std::count(shown->first.begin(), shown->first.end(), '\n') + 1);
        const double y = area.minY() + (row + 0.5) * rowHeight;
        return ask({{"cmd", "drag"}, {"from", {area.minX() + 1, y}}, {"to", {area.minX() + area.width() * 0.6, y}}, {"steps", 8}})["ok"] ==
               true;
    }
    // Types words and spaces through the driver, key by key.
    bool type(const std::string& text) {
        for (char ch : text)
            if (ask({{"cmd", "key"}, {"key", ch == ' ' ? std::string("space") : std::string(1, ch)}})["ok"] != true) return false;
        return true;
    }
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

// A terminal tile and a real xterm on one display, used as a person would. The xterm selects to and
// pastes from the CLIPBOARD (its selectToClipboard resource), its middle button pastes, and what it
// is given goes to a file. A line printed in the tile, selected with a drag and copied with ⌘C,
// arrives in the xterm on a middle click; the line the xterm shows, selected with a drag there and
// pasted into the tile with ⌘V, arrives in the tile's session.
TEST_F(X11Sharing, TextCopiedInATerminalTilePastesIntoAnXtermAndBack) {
    ScopedEnv ownHome("HOME", home()), noSessions("VORN_SESSIONS_DIR", std::nullopt), noDesk("VORN_DESK", std::nullopt);
    ASSERT_TRUE(Paths::makeDirectories(folder()));
    const std::string pasted = folder() + "/pasted";
    ASSERT_TRUE(startVornOnServer()) << log();
    ASSERT_TRUE(within(30, [&] { return log().find("socket: listening at") != std::string::npos; })) << log();
    clients_.push_back(server_->start({"xterm", "-fn", "fixed", "-xrm", "XTerm*selectToClipboard: true", "-T", "paste here",
                                       "-e", "/bin/sh", "-c", "echo from the xterm 5678; stty -icanon; exec cat > \"$0\"", pasted}));
    json s;
    std::string why;
    ASSERT_TRUE(tiledInSlots(1, s, why)) << why << "\n" << log();
    const uint32_t xterm = s["windows"][0]["window"].get<uint32_t>();

    // A shell's tile beside the xterm, clicked so that the keys reach it.
    std::string id;
    std::pair<uint32_t, CGRect> tile;
    std::shared_ptr<void> ended;
    ASSERT_TRUE(openShellTile(id, tile, ended, why)) << why << "\n" << log();
    auto screen = [&] { return term({"screen", id}).out; };
    ASSERT_TRUE(within(20, [&] {
        tile = ownWindow("VORN\u00B7TERM");
        return tile.first != 0 && !tile.second.intersects(geometry(xterm));
    })) << ask({{"cmd", "chrome"}}).dump();
    ASSERT_TRUE(focusTile(tile.first)) << "input focus " << inputFocus() << "\n" << log();
    ASSERT_TRUE(within(20, [&] { return screen().find('$') != std::string::npos; })) << screen();

    // The output line, selected and copied.
    ASSERT_TRUE(runAndSelectItsOutput(tile.first, "echo copied in the tile 42", "copied in the tile 42", why)) << why << "\n" << screen();
    ASSERT_EQ(ask({{"cmd", "key"}, {"key", "c"}, {"modifiers", {"command"}}})["ok"], true);
    json board;
    ASSERT_TRUE(within(10, [&] { return (board = ask({{"cmd", "pasteboard"}})).value("string", json()) == "copied in the tile 42"; }))
        << board.dump() << "\n" << log();

    // The xterm's middle button pastes it, and the xterm hands it to its program.
    const CGRect x = geometry(xterm);
    middleClickOnServer(CGPoint{x.midX(), x.midY()});
    EXPECT_TRUE(within(20, [&] { return readWholeFile(pasted).value_or("") == "copied in the tile 42"; }))
        << "the xterm was given \"" << readWholeFile(pasted).value_or("") << "\"\n" << log();

    // The xterm's first line (6 × 13 pixels a cell inside a border of 2), selected there from its first
    // cell to the blank one after it, is what a paste in the tile types into its session.
    const std::string line = "from the xterm 5678";
    dragOnServer(CGPoint{x.minX() + 3, x.minY() + 8}, CGPoint{x.minX() + 2 + 6 * double(line.size()) + 1, x.minY() + 8});
    ASSERT_TRUE(within(10, [&] { return (board = ask({{"cmd", "pasteboard"}})).value("string", json()) == line; }))
        << board.dump() << "\n" << log();
    ASSERT_TRUE(focusTile(tile.first)) << "input focus " << inputFocus() << "\n" << log();
    ASSERT_EQ(ask({{"cmd", "key"}, {"key", "v"}, {"modifiers", {"command"}}})["ok"], true);
    EXPECT_TRUE(within(20, [&] { return screen().find("$ " + line) != std::string::npos; })) << screen() << "\n" << log();
}

// Text selected with the mouse in a terminal tile is, as in an xterm, the PRIMARY selection: another
// program on the display reads it from there without any copy, and a second selection replaces it.
TEST_F(X11Sharing, TextSelectedInATerminalTileIsThePrimarySelectionOfOtherPrograms) {
    if (std::system("command -v xclip >/dev/null 2>&1") != 0) GTEST_SKIP() << "xclip is not installed (scripts/setup installs it)";
    ScopedEnv ownHome("HOME", home()), noSessions("VORN_SESSIONS_DIR", std::nullopt), noDesk("VORN_DESK", std::nullopt);
    ASSERT_TRUE(startVornOnServer()) << log();
    ASSERT_TRUE(within(30, [&] { return log().find("socket: listening at") != std::string::npos; })) << log();
    std::string id, why;
    std::pair<uint32_t, CGRect> tile;
    std::shared_ptr<void> ended;
    ASSERT_TRUE(openShellTile(id, tile, ended, why)) << why << "\n" << log();
    auto screen = [&] { return term({"screen", id}).out; };
    ASSERT_TRUE(focusTile(tile.first)) << "input focus " << inputFocus() << "\n" << log();
    ASSERT_TRUE(within(20, [&] { return screen().find('$') != std::string::npos; })) << screen();
    // What another X client reads from PRIMARY.
    auto primary = [&] {
        auto reader = server_->start({"sh", "-c", "xclip -o -selection primary; echo"}, true);
        return reader->firstLine(10).value_or("(nothing)");
    };
    for (const std::string line : {"selected in the tile 7", "and then another line"}) {
        ASSERT_TRUE(runAndSelectItsOutput(tile.first, "echo " + line, line, why)) << why << "\n" << screen();
        std::string read;
        EXPECT_TRUE(within(10, [&] { return (read = primary()) == line; })) << "PRIMARY holds \"" << read << "\"\n" << log();
    }
    // Selecting copies nothing to the clipboard.
    EXPECT_NE(ask({{"cmd", "pasteboard"}}).value("string", json()), json("and then another line"));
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
    ASSERT_TRUE(twoPixelsAPoint());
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
