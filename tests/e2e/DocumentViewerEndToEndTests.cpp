// The document viewer in the running program: `show` of a markdown file puts the rendered document
// on the desk (the viewer page's text through the driver, the tile in the screenshot), an edit of
// the file repaints it, a FIFO is refused at once, and `files new` refuses a name that leaves its folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Image.h"
#include "e2e/ProgramRun.h"
#include "e2e/RunningVorn.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

const std::string helper = std::string(VORN_BIN_DIR) + "/../Helpers/vorn";

// A tile's part of a desk screenshot, read in the tile's own points.
struct TileLook {
    Bitmap shot;
    int x = 0, y = 0, width = 0, height = 0;
    Color pixel(int px, int py) const { return shot.pixel(x + px, y + py); }
};

struct ViewerDesk {
    test::TempDir home{"vorn-doc"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv noDesk{"VORN_DESK", std::nullopt};
    RunningVorn vorn{home.path()};

    json driver(const json& request) const { return vorn.ask(request); }
    bool ready() const {
        return test::eventually([&] { return driver({{"cmd", "state"}}).is_object(); }, 30);
    }
    // The lines the viewer page shows now (empty without a viewer).
    std::vector<std::string> viewerLines() const {
        json list = driver({{"cmd", "web"}, {"do", "list"}});
        if (!list.is_object() || !list.contains("views")) return {};
        for (const auto& view : list["views"])
            if (view.value("origin", "") == "vorn://app/index.html") return view["shown"].get<std::vector<std::string>>();
        return {};
    }
    bool shows(const std::string& line) const {
        auto lines = viewerLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // The viewer tile as the desk shows it (one pixel a point), once the tile stands; none before.
    std::optional<TileLook> tilePicture() const {
        json tile;
        for (const auto& w : driver({{"cmd", "state"}}).value("windows", json::array()))
            if (w.value("title", "") == "VORN\u00b7DOC") tile = w["frame"];
        if (!tile.is_array()) return std::nullopt;
        json shot = driver({{"cmd", "screenshot"}, {"dir", home / "shots"}, {"scale", 1}});
        if (!shot.is_object() || !shot.contains("files") || shot["files"].empty()) return std::nullopt;
        auto image = Image::load(shot["files"][0].get<std::string>());
        if (!image) return std::nullopt;
        return TileLook{image->bitmap(), int(tile[0].get<double>()), int(tile[1].get<double>()),
                        int(tile[2].get<double>()), int(tile[3].get<double>())};
    }
    std::string screenshot() const {
        json shot = driver({{"cmd", "screenshot"}, {"dir", home / "shots"}});
        if (!shot.is_object() || !shot.contains("files") || shot["files"].empty()) return {};
        return readWholeFile(shot["files"][0].get<std::string>()).value_or("");
    }
};

test::ProgramResult vornHelper(const std::vector<std::string>& args) { return test::run_program(helper, args, {}); }

// Pixels that differ between two looks at a tile of one size.
size_t differing(const TileLook& a, const TileLook& b) {
    size_t n = 0;
    for (int y = 0; y < std::min(a.height, b.height); ++y)
        for (int x = 0; x < std::min(a.width, b.width); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) ++n;
    return n;
}

TEST(DocumentViewerEndToEnd, ShowRendersAndAnEditRepaints) {
    ViewerDesk desk;
    ASSERT_TRUE(desk.vorn.ok());
    ASSERT_TRUE(desk.ready());
    const std::string doc = desk.home / "fixture.md";
    std::ofstream(doc) << "# Rendered Heading\n\nFirst paragraph.\n";
    auto shown = vornHelper({"show", doc});
    ASSERT_EQ(shown.code, 0) << shown.out << shown.err;
    ASSERT_TRUE(test::eventually([&] { return desk.shows("# Rendered Heading"); }, 20)) << ::testing::PrintToString(desk.viewerLines());
    const std::string before = desk.screenshot();
    ASSERT_FALSE(before.empty());

    std::ofstream(doc, std::ios::app) << "\n## Added Later\n";
    ASSERT_TRUE(test::eventually([&] { return desk.shows("## Added Later"); }, 20)) << ::testing::PrintToString(desk.viewerLines());
    EXPECT_NE(desk.screenshot(), before) << "the edit shows on the desk";

    const std::string fifo = desk.home / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto refused = vornHelper({"show", fifo});
    EXPECT_NE(refused.code, 0) << "a FIFO is refused, not waited on";
    EXPECT_NE((refused.out + refused.err).find("could not read pipe"), std::string::npos) << refused.out << refused.err;

    // A name of its own beside the home, so nothing else on the machine can be mistaken for an escape.
    const std::string outside = Paths::fileName(desk.home.path()) + "-escaped";
    auto escape = vornHelper({"files", "new", desk.home.path(), "md", "--name", "../" + outside});
    EXPECT_NE(escape.code, 0);
    EXPECT_FALSE(test::eventually([&] {
        const std::string beside = Paths::parent(desk.home.path()) + "/" + outside;
        return ::access(beside.c_str(), F_OK) == 0 || ::access((beside + ".md").c_str(), F_OK) == 0;
    }, 0.2));
}

// What the markdown marks shows on the desk: emphasised words are drawn otherwise than plain ones,
// and a column aligned right has its text at the right edge of the table.
TEST(DocumentViewerEndToEnd, EmphasisAndColumnAlignmentShow) {
    ViewerDesk desk;
    ASSERT_GT(desk.pid, 0);
    ASSERT_TRUE(desk.ready());
    const std::string doc = desk.home / "marks.md";
    auto showAndLook = [&](const std::string& text, const std::string& line, const std::optional<TileLook>& unlike) {
        std::ofstream(doc, std::ios::trunc) << text;
        if (!unlike) {
            EXPECT_EQ(vornHelper({"show", doc}).code, 0);
        }
        std::optional<TileLook> seen;
        EXPECT_TRUE(test::eventually([&] {
            seen = desk.shows(line) ? desk.tilePicture() : std::nullopt;
            return seen && (!unlike || seen->width != unlike->width || differing(*seen, *unlike) > 50);
        }, 20)) << ::testing::PrintToString(desk.viewerLines());
        return seen;
    };
    auto plain = showAndLook("Plain words here\n", "Plain words here", std::nullopt);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(showAndLook("*Plain words here*\n", "Plain words here", plain)) << "the emphasis shows";

    // Bright text in the right eighth of the tile, below its title strip.
    auto rightEdgeInk = [](const TileLook& b) {
        size_t n = 0;
        for (int y = 60; y < std::min(b.height, 260); ++y)
            for (int x = b.width - b.width / 8; x < b.width - 8; ++x) {
                const Color c = b.pixel(x, y);
                if (c.red + c.green + c.blue > 1.5) ++n;
            }
        return n;
    };
    auto left = showAndLook("| Head | Tail |\n|---|---|\n| aaaa | zzzz |\n", "aaaa | zzzz", plain);
    auto right = showAndLook("| Head | Tail |\n|---|--:|\n| aaaa | zzzz |\n", "aaaa | zzzz", left);
    ASSERT_TRUE(left && right);
    EXPECT_GT(rightEdgeInk(*right), rightEdgeInk(*left) + 20) << "the right-aligned column ends at the table's edge";
}

}  // namespace
}  // namespace vorn
