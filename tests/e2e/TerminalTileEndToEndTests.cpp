// The terminal tile as its user meets it, in the running vorn with a real shell in a held session:
// keys typed through the desk driver, a full-screen program that leaves the shell's screen as it
// was, the wheel bringing back what scrolled off, in the driver's texts and its screenshot, and the
// mouse reaching a program that asked for it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Image.h"
#include "e2e/ProgramRun.h"
#include "support/TestSupport.h"
#include "tests/e2e/RunningVorn.h"
#include "tests/e2e/StillWindow.h"

namespace vorn {
namespace {

using nlohmann::json;

struct TerminalTileEndToEnd : ::testing::Test {
    test::TempDir home{"vorn-term"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv noDesk{"VORN_DESK", std::nullopt};
    test::ScopedEnv noSessions{"VORN_SESSIONS_DIR", std::nullopt};
    std::optional<RunningVorn> vorn;
    std::string id;

    // vorn running with a shell's tile on the desk, its terminal clicked so that keys reach it.
    void SetUp() override {
        vorn.emplace(home.path());
        ASSERT_TRUE(vorn->ok());
        const std::string sock = home / "Library/Application Support/Vorn/vorn.sock";
        ASSERT_TRUE(test::eventually([&] { return vorn->log().find("socket: listening at " + sock) != std::string::npos; }))
            << vorn->log();
        // A shell whose prompt is "$ " whoever runs the test.
        auto made = test::run_program(test::kVornHelper, {"term", "new", "--", "/usr/bin/env", "PS1=$ ", "/bin/sh"}, {});
        ASSERT_EQ(made.code, 0) << made.out << made.err << vorn->log();
        id = json::parse(made.out, nullptr, false).value("id", "");
        ASSERT_EQ(id.size(), 8u) << made.out;
        ASSERT_TRUE(test::eventually([&] { return screen().find('$') != std::string::npos; })) << screen();
        // Keys go to the key window's first responder. vorn in front is not enough: a click that
        // lands where the new tile is during its slide into place may hit its frame instead of its
        // terminal, or leave the pointer over another tile once the slide ends, which focus then
        // follows; either way the keys typed go elsewhere. So the terminal is clicked once the tile
        // rests, until it is the view the keys go to.
        ASSERT_TRUE(test::whenStill(*vorn, "VORN\u00B7TERM", [](const json&) { return true; })) << vorn->ask({{"cmd", "state"}});
        ASSERT_TRUE(vorn->focusText("VORN\u00B7TERM", isTerminal)) << vorn->ask({{"cmd", "texts"}});
    }
    void TearDown() override {
        if (!id.empty()) test::run_program(test::kVornHelper, {"term", "kill", id}, {});
        if (vorn) EXPECT_TRUE(test::eventually([&] { return vorn->log().find("term: - ") != std::string::npos; }));
    }

    // The visible screen as the session's holder-side reader sees it.
    std::string screen() {
        std::string out = test::run_program(test::kVornHelper, {"term", "screen", id}, {}).out;
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // Of the tile's texts, the terminal's: the one of many lines.
    static bool isTerminal(const json& t) {
        const std::string text = t.value("text", "");
        return std::count(text.begin(), text.end(), '\n') >= 5;
    }
    // What the tile's terminal view shows (its rows, scrolled back or not) and where it lies.
    std::optional<std::pair<std::string, CGRect>> shown() {
        std::optional<std::pair<std::string, CGRect>> found;
        for (const auto& w : vorn->ask({{"cmd", "texts"}}).value("windows", json::array())) {
            if (w.value("title", "").rfind("VORN\u00B7TERM", 0) != 0) continue;
            for (const auto& t : w.value("texts", json::array())) {
                const std::string text = t.value("text", "");
                if (!t.contains("frame") || !isTerminal(t)) continue;
                const json f = t["frame"];
                found = std::pair{text, CGRect(f[0].get<double>(), f[1].get<double>(), f[2].get<double>(), f[3].get<double>())};
            }
        }
        return found;
    }
    // Types a line through the desk driver, key by key, and presses Return.
    void typeLine(const std::string& line) {
        for (char c : line) {
            json press = {{"cmd", "key"}, {"key", c == ' ' ? "space" : std::string(1, char(std::tolower(c)))}};
            if (std::isupper(static_cast<unsigned char>(c))) press["modifiers"] = {"shift"};
            json typed = vorn->ask(press);
            ASSERT_TRUE(typed["ok"] == true) << c << typed;
        }
        ASSERT_TRUE(vorn->ask({{"cmd", "key"}, {"key", "return"}})["ok"] == true);
    }
    static std::vector<std::string> lines(const std::string& text) {
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t i = 0; i <= text.size(); ++i)
            if (i == text.size() || text[i] == '\n') {
                out.push_back(text.substr(start, i - start));
                start = i + 1;
            }
        return out;
    }
};

// less takes the alternate screen; when it quits, the shell's lines are back as they were and the
// prompt stands under them, with nothing of the page left.
TEST_F(TerminalTileEndToEnd, LessLeavesThePromptUnderThePreviousOutput) {
    typeLine("seq 1 5");
    ASSERT_TRUE(test::eventually([&] { return screen().find("\n5\n") != std::string::npos; })) << screen();
    typeLine("less /usr/share/common-licenses/GPL-3");
    ASSERT_TRUE(test::eventually([&] { return screen().find("GNU GENERAL PUBLIC LICENSE") != std::string::npos; })) << screen();
    ASSERT_TRUE(vorn->ask({{"cmd", "key"}, {"key", "q"}})["ok"] == true);
    ASSERT_TRUE(test::eventually([&] { return screen().find("GNU GENERAL PUBLIC LICENSE") == std::string::npos; })) << screen();
    const auto rows = lines(screen());
    const auto five = std::find(rows.begin(), rows.end(), "5");
    ASSERT_NE(five, rows.end()) << screen();
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(*(five - (5 - k)), std::to_string(k)) << screen();
    ASSERT_LT(five + 2, rows.end());
    EXPECT_EQ((five + 1)->rfind("$ less /usr/share/common-licenses/GPL-3", 0), 0u) << screen();
    EXPECT_EQ((five + 2)->rfind("$", 0), 0u) << "the prompt under the line that ran less:\n" << screen();
    for (auto row = five + 3; row < rows.end(); ++row) EXPECT_EQ(*row, "") << "nothing of the page left:\n" << screen();
    (void)vorn->ask({{"cmd", "screenshot"}, {"dir", home / "shots-less"}});
}

// After 500 lines the wheel over the tile brings back line 1: in what the view shows (the command
// line on top, the oldest kept) and in the screenshot, where the rows under the command line hold
// one digit each ("1" to "9") and the tenth two ("10").
TEST_F(TerminalTileEndToEnd, TheWheelBringsBackWhatScrolledOff) {
    typeLine("seq 1 500");
    std::optional<std::pair<std::string, CGRect>> view;
    ASSERT_TRUE(test::eventually([&] {
        view = shown();
        return view && view->first.find("\n500\n") != std::string::npos;
    })) << (view ? view->first : "no terminal text");
    ASSERT_TRUE(vorn->ask({{"cmd", "scroll"}, {"dy", 1000}, {"at", {view->second.midX(), view->second.midY()}}})["ok"] == true);

    // The picture is of the view scrolled back, with the same text and in the same place just before
    // and just after it was taken: a tile the layout moves meanwhile (another tile healed into a
    // slot that seats it) would put the rows elsewhere than the text's frame says.
    const double scale = 2;
    auto scrolledBack = [](const std::optional<std::pair<std::string, CGRect>>& v) {
        return v && v->first.rfind("$ seq 1 500\n1\n2\n3\n", 0) == 0;
    };
    auto same = [](const CGRect& a, const CGRect& b) {
        return a.minX() == b.minX() && a.minY() == b.minY() && a.width() == b.width() && a.height() == b.height();
    };
    std::optional<Image> image;
    ASSERT_TRUE(test::eventually([&] {
        view = shown();
        if (!scrolledBack(view)) return false;
        json shot = vorn->ask({{"cmd", "screenshot"}, {"dir", home / "shots-wheel"}, {"scale", scale}});
        if (shot["ok"] != true) return false;
        auto after = shown();
        if (!after || after->first != view->first || !same(after->second, view->second)) return false;
        auto loaded = Image::load(shot["files"][0].get<std::string>());
        if (loaded) image = std::move(*loaded);
        return image.has_value();
    })) << (view ? view->first : "no terminal text");
    const CGRect area = view->second;
    const Bitmap& bitmap = image->bitmap();
    const int rows = int(lines(view->first).size());
    const double rowHeight = area.height() / rows;
    // The rightmost inked point of a row, left of the view's middle, against the row's background.
    auto inkRight = [&](int row) {
        const int y0 = int((area.minY() + row * rowHeight) * scale), y1 = int((area.minY() + (row + 1) * rowHeight) * scale);
        const int x0 = int(area.minX() * scale), x1 = int(area.midX() * scale);
        const Color ground = bitmap.pixel(x1, y0 + 1);
        int right = -1;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Color c = bitmap.pixel(x, y);
                if (std::abs(c.red - ground.red) + std::abs(c.green - ground.green) + std::abs(c.blue - ground.blue) > 0.5)
                    right = std::max(right, x - x0);
            }
        return right / scale;
    };
    const double one = inkRight(1), nine = inkRight(9), ten = inkRight(10);
    EXPECT_GT(one, 0) << "line 1 is drawn";
    // Glyphs of one width end their ink at different places ("1" short of "9"); a second digit
    // would add a whole cell, more than half a row's height.
    EXPECT_LT(std::abs(one - nine), rowHeight / 2) << "one digit in each of the first nine rows";
    EXPECT_GT(ten, one + rowHeight / 4) << "two digits in the tenth";
}

// A program that asks for mouse reports (clicks and drags, SGR form) gets the driver's clicks, drags
// and wheel notches over the cells they happened on; with Shift held the mouse selects instead and
// the program hears nothing. The program is a small script that prints every chunk of bytes it
// reads, escape as "033".
TEST_F(TerminalTileEndToEnd, AProgramThatAsksForTheMouseGetsClicksDragsAndTheWheel) {
    const std::string script = home / "mouse-report.sh";
    ASSERT_TRUE(writeFileAtomically(script,
                                    "printf '\\033[?1000h\\033[?1002h\\033[?1006h'\n"
                                    "stty -icanon -echo min 1 time 0\n"
                                    "echo \"READY $(stty size)\"\n"
                                    "while :; do\n"
                                    "  chunk=$(dd bs=256 count=1 2>/dev/null | od -An -c | tr -d ' \\n')\n"
                                    "  [ -z \"$chunk\" ] && break\n"
                                    "  echo \"GOT $chunk\"\n"
                                    "done\n"));
    typeLine("sh " + script);
    int rows = 0, columns = 0;
    ASSERT_TRUE(test::eventually([&] {
        for (const auto& line : lines(screen()))
            if (line.rfind("READY ", 0) == 0 && std::sscanf(line.c_str(), "READY %d %d", &rows, &columns) == 2) return true;
        return false;
    })) << screen();
    std::optional<std::pair<std::string, CGRect>> view;
    ASSERT_TRUE(test::eventually([&] { return (view = shown()).has_value(); }));
    const CGRect area = view->second;
    const double cellW = area.width() / columns, cellH = area.height() / rows;
    // The middle of a cell on the screen (0-based row and column).
    auto at = [&](int row, int column) {
        return json::array({area.minX() + (column + 0.5) * cellW, area.minY() + (row + 0.5) * cellH});
    };
    // Everything the program reported since the script started, in one text.
    auto heard = [&] {
        std::string all;
        for (const auto& line : lines(screen()))
            if (line.rfind("GOT ", 0) == 0) all += line.substr(4);
        return all;
    };
    auto hears = [&](const std::string& wanted) {
        return test::eventually([&] { return heard().find(wanted) != std::string::npos; });
    };

    ASSERT_TRUE(vorn->ask({{"cmd", "click"}, {"at", at(2, 4)}})["ok"] == true);
    EXPECT_TRUE(hears("033[<0;5;3M033[<0;5;3m")) << "a left click: press and release on row 3, column 5\n" << screen();

    ASSERT_TRUE(vorn->ask({{"cmd", "click"}, {"at", at(1, 6)}, {"button", "right"}})["ok"] == true);
    EXPECT_TRUE(hears("033[<2;7;2M033[<2;7;2m")) << "a right click\n" << screen();

    ASSERT_TRUE(vorn->ask({{"cmd", "drag"}, {"from", at(3, 1)}, {"to", at(3, 4)}, {"steps", 3}})["ok"] == true);
    EXPECT_TRUE(hears("033[<0;2;4M")) << "the drag's press\n" << screen();
    EXPECT_TRUE(hears("033[<32;5;4M")) << "the drag's moves, with the button held\n" << screen();
    EXPECT_TRUE(hears("033[<0;5;4m")) << "the release where the drag ended\n" << screen();

    ASSERT_TRUE(vorn->ask({{"cmd", "scroll"}, {"dy", 1}, {"at", at(4, 2)}})["ok"] == true);
    EXPECT_TRUE(hears("033[<64;3;5M")) << "a notch up: button 64\n" << screen();
    ASSERT_TRUE(vorn->ask({{"cmd", "scroll"}, {"dy", -1}, {"at", at(4, 2)}})["ok"] == true);
    EXPECT_TRUE(hears("033[<65;3;5M")) << "a notch down: button 65\n" << screen();

    // Shift held: the drag selects and the program hears nothing; a click after it is heard again.
    const std::string before = heard();
    ASSERT_TRUE(vorn->ask({{"cmd", "drag"}, {"from", at(2, 0)}, {"to", at(2, 8)}, {"modifiers", {"shift"}}})["ok"] == true);
    ASSERT_TRUE(vorn->ask({{"cmd", "click"}, {"at", at(0, 9)}})["ok"] == true);
    ASSERT_TRUE(hears("033[<0;10;1M033[<0;10;1m")) << screen();
    const std::string after = heard();
    ASSERT_EQ(after.rfind(before, 0), 0u) << after;
    EXPECT_EQ(after.substr(before.size()), "033[<0;10;1M033[<0;10;1m") << "nothing of the Shift drag reached the program";
}

}  // namespace
}  // namespace vorn
