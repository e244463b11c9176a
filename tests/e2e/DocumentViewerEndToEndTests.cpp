// The document viewer in the running program: `show` of a markdown file puts the rendered document
// on the desk (the viewer page's text through the driver, the tile in the screenshot), an edit of
// the file repaints it, a FIFO is refused at once, and `files new` refuses a name that leaves its
// folder; its pictures stand upright and the links clicked in it are opened and logged.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Image.h"
#include "e2e/ProgramRun.h"
#include "e2e/RunningVorn.h"
#include "support/MediaClips.h"
#include "support/PrivatePulseServer.h"
#include "support/TestSupport.h"

namespace vorn {
namespace {

using nlohmann::json;

// A tile's part of a desk screenshot, read in the tile's own points.
struct TileLook {
    Bitmap shot;
    int x = 0, y = 0, width = 0, height = 0;
    Color pixel(int px, int py) const { return shot.pixel(x + px, y + py); }
};

// vorn under a temporary HOME on the default desk, or on the desk file given.
struct ViewerDesk {
    explicit ViewerDesk(std::optional<std::string> deskFile = std::nullopt) : deskFile(std::move(deskFile)) {}
    std::optional<std::string> deskFile;
    test::TempDir home{"vorn-doc"};
    test::ScopedEnv env{"HOME", home.path()};
    test::ScopedEnv deskEnv{"VORN_DESK", deskFile};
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
    std::string log() const { return vorn.log(); }
    // The viewer's place in the driver's list of web views.
    std::optional<size_t> viewerIndex() const {
        json list = driver({{"cmd", "web"}, {"do", "list"}});
        if (!list.is_object() || !list.contains("views")) return std::nullopt;
        for (size_t i = 0; i < list["views"].size(); ++i)
            if (list["views"][i].value("origin", "") == "vorn://app/index.html") return i;
        return std::nullopt;
    }
    std::string screenshot() const {
        json shot = driver({{"cmd", "screenshot"}, {"dir", home / "shots"}});
        if (!shot.is_object() || !shot.contains("files") || shot["files"].empty()) return {};
        return readWholeFile(shot["files"][0].get<std::string>()).value_or("");
    }
};

TEST(DocumentViewerEndToEnd, ShowRendersAndAnEditRepaints) {
    ViewerDesk desk;
    ASSERT_TRUE(desk.vorn.ok());
    ASSERT_TRUE(desk.ready());
    const std::string doc = desk.home / "fixture.md";
    std::ofstream(doc) << "# Rendered Heading\n\nFirst paragraph.\n";
    auto shown = test::runVornHelper({"show", doc});
    ASSERT_EQ(shown.code, 0) << shown.out << shown.err;
    ASSERT_TRUE(test::eventually([&] { return desk.shows("# Rendered Heading"); }, 20)) << ::testing::PrintToString(desk.viewerLines());
    const std::string before = desk.screenshot();
    ASSERT_FALSE(before.empty());

    std::ofstream(doc, std::ios::app) << "\n## Added Later\n";
    ASSERT_TRUE(test::eventually([&] { return desk.shows("## Added Later"); }, 20)) << ::testing::PrintToString(desk.viewerLines());
    EXPECT_NE(desk.screenshot(), before) << "the edit shows on the desk";

    const std::string fifo = desk.home / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto refused = test::runVornHelper({"show", fifo});
    EXPECT_NE(refused.code, 0) << "a FIFO is refused, not waited on";
    EXPECT_NE((refused.out + refused.err).find("could not read pipe"), std::string::npos) << refused.out << refused.err;

    // A name of its own beside the home, so nothing else on the machine can be mistaken for an escape.
    const std::string outside = Paths::fileName(desk.home.path()) + "-escaped";
    auto escape = test::runVornHelper({"files", "new", desk.home.path(), "md", "--name", "../" + outside});
    EXPECT_NE(escape.code, 0);
    EXPECT_FALSE(test::eventually([&] {
        const std::string beside = Paths::parent(desk.home.path()) + "/" + outside;
        return ::access(beside.c_str(), F_OK) == 0 || ::access((beside + ".md").c_str(), F_OK) == 0;
    }, 0.2));
}

// The lines of bright text in a tile's picture below its title strip, top to bottom: each a band of
// rows holding bright pixels, the bands parted by rows holding none.
struct Band {
    int top = 0, bottom = 0;
};
bool bright(const Color& c) { return c.red + c.green + c.blue > 1.5; }
std::vector<Band> textBands(const TileLook& b) {
    std::vector<Band> out;
    bool inBand = false;
    for (int y = 30; y < b.height; ++y) {
        bool ink = false;
        for (int x = 0; x < b.width && !ink; ++x) ink = bright(b.pixel(x, y));
        if (ink && !inBand) out.push_back({y, y + 1});
        if (ink) out.back().bottom = y + 1;
        inBand = ink;
    }
    return out;
}
// The right-most bright pixel of a band.
int rightEdge(const TileLook& b, const Band& band) {
    int edge = -1;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = 0; x < b.width; ++x)
            if (bright(b.pixel(x, y))) edge = std::max(edge, x);
    return edge;
}
// Pixels where two bands, laid over each other at their tops, differ in being bright.
size_t bandDifference(const TileLook& b, const Band& one, const Band& other) {
    size_t n = 0;
    for (int dy = 0; dy < std::max(one.bottom - one.top, other.bottom - other.top); ++dy)
        for (int x = 0; x < b.width; ++x) {
            const bool a = one.top + dy < one.bottom && bright(b.pixel(x, one.top + dy));
            const bool c = other.top + dy < other.bottom && bright(b.pixel(x, other.top + dy));
            if (a != c) ++n;
        }
    return n;
}

// What the markdown marks shows on the desk, in one short document so that the picture is of it and
// fits a small tile: the emphasised words are drawn otherwise than the same words plain, and a column
// aligned right has its text at the right edge of the table (unaligned, it would start at the middle).
// A desk of the application's own windows only: the default desk's floating windows move over the tile.
// A film shown in the viewer plays on the desk: the tile's middle shows the clip's red, then its
// blue; a file that does not play says so in the tile and the log.
TEST(DocumentViewerEndToEnd, AFilmPlaysOnTheDeskAndABrokenOneSaysWhy) {
    // Its sound goes to a private server, never to the machine's own.
    test::TempDir sound{"vorn-sound"};
    test::PrivatePulseServer server(sound.path());
    test::ScopedEnv pulse{"PULSE_SERVER", server.server()};
    ViewerDesk desk;
    ASSERT_TRUE(desk.vorn.ok());
    ASSERT_TRUE(desk.ready());
    // Four seconds of each colour: a look at the tile through the driver takes a good part of a
    // second on a loaded machine, and a second of red can pass between two looks.
    const std::string colours =
        " videotestsrc num-buffers=60 pattern=red ! video/x-raw,width=160,height=120,framerate=15/1 ! c."
        " videotestsrc num-buffers=60 pattern=blue ! video/x-raw,width=160,height=120,framerate=15/1 ! c.";
    const std::string pictures = std::string(test::kPictures) +
                                 "x264enc speed-preset=ultrafast ! video/x-h264,stream-format=avc ! mp4mux name=m ! filesink location=OUT "
                                 "TONE avenc_aac ! m." + colours;
    const std::string film = test::makeClip(desk.home.path(), test::MediaClip{"slow-colours.mp4", pictures.c_str(), false});
    ASSERT_FALSE(film.empty());
    auto shown = test::runVornHelper({"show", film});
    ASSERT_EQ(shown.code, 0) << shown.out << shown.err;
    auto middle = [&](auto isHue) {
        auto look = desk.tilePicture();
        if (!look) return false;
        const Color c = look->pixel(look->width / 2, 28 + (look->height - 28) / 2);
        return isHue(c);
    };
    EXPECT_TRUE(test::eventually([&] { return middle([](const Color& c) { return c.red > 0.8 && c.blue < 0.2; }); }, 20))
        << "the film's red";
    EXPECT_TRUE(test::eventually([&] { return middle([](const Color& c) { return c.blue > 0.8 && c.red < 0.2; }); }, 20))
        << "then its blue";

    const std::string broken = desk.home / "broken.mp4";
    std::ofstream(broken) << "not a film";
    ASSERT_EQ(test::runVornHelper({"show", broken}).code, 0);
    EXPECT_TRUE(test::eventually([&] { return desk.log().find("media: broken.mp4 does not play: ") != std::string::npos; }, 20))
        << desk.log();
    auto look = desk.tilePicture();
    ASSERT_TRUE(look);
    int light = 0;
    for (int y = 28 + (look->height - 28) / 2 - 30; y < 28 + (look->height - 28) / 2 + 30; ++y)
        for (int x = 0; x < look->width; ++x) light += look->pixel(x, y).red > 0.5;
    EXPECT_GT(light, 40) << "the reason is written in the tile";
}

TEST(DocumentViewerEndToEnd, EmphasisAndColumnAlignmentShow) {
    ViewerDesk desk(std::string(VORN_FIXTURES_DIR) + "/desk/empty-desk.json");
    ASSERT_TRUE(desk.vorn.ok());
    ASSERT_TRUE(desk.ready());
    const std::string doc = desk.home / "marks.md";
    std::ofstream(doc) << "Plain words here\n\n*Plain words here*\n\n| Head | Tail |\n|---|--:|\n| aaaa | zzzz |\n";
    ASSERT_EQ(test::runVornHelper({"show", doc}).code, 0);
    const std::vector<std::string> lines{"Plain words here", "Plain words here", "Head | Tail", "aaaa | zzzz"};
    ASSERT_TRUE(test::eventually([&] { return desk.viewerLines() == lines; }, 20)) << ::testing::PrintToString(desk.viewerLines());
    // The desk draws the page as it is now: once the tile stands, its picture holds the four lines.
    std::optional<TileLook> look;
    std::vector<Band> bands;
    EXPECT_TRUE(test::eventually([&] {
        look = desk.tilePicture();
        bands = look ? textBands(*look) : std::vector<Band>{};
        return bands.size() == lines.size();
    }, 20)) << bands.size() << " lines of text in the tile";
    if (const char* keep = std::getenv("VORN_KEEP_SHOTS"); keep && look) (void)look->shot.writePNG(std::string(keep) + "/marks.png");
    ASSERT_EQ(bands.size(), lines.size());
    EXPECT_GT(bandDifference(*look, bands[0], bands[1]), 50u) << "the emphasis shows";
    EXPECT_GE(rightEdge(*look, bands[3]), look->width - 40) << "the right-aligned column ends at the table's edge";
}

// Where pixels of one colour lie in a picture: how many, and their mean place.
struct Spread {
    int count = 0;
    double x = 0, y = 0;
};
Spread spreadOf(const Bitmap& b, bool (*is)(const Color&)) {
    Spread s;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (is(b.pixel(x, y))) {
                s.count++;
                s.x += x;
                s.y += y;
            }
    if (s.count) s.x /= s.count, s.y /= s.count;
    return s;
}

// A picture with a mark in its top-left corner keeps it there in the viewer, inside markdown and
// shown alone, as PNG and as SVG; a link clicked in a document is opened and logged.
TEST(DocumentViewerEndToEnd, PicturesStandUprightAndClickedLinksAreLogged) {
    test::ScopedEnv noX("DISPLAY", std::nullopt), noWayland("WAYLAND_DISPLAY", std::nullopt), noOpen("VORN_OPEN_URLS", std::nullopt);
    ViewerDesk desk;
    ASSERT_TRUE(desk.vorn.ok());
    ASSERT_TRUE(desk.ready());
    // Magenta, with a green mark in its top-left corner.
    Bitmap picture(120, 90);
    {
        GraphicsContext ctx(picture);
        ctx.setFillColor(Color::rgb(1, 0, 1));
        ctx.fill(CGRect(0, 0, 120, 90));
        ctx.setFillColor(Color::rgb(0, 1, 0));
        ctx.fill(CGRect(0, 0, 30, 30));
    }
    ASSERT_TRUE(picture.writePNG(desk.home / "marked.png"));
    std::ofstream(desk.home / "marked.svg") << R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="90">)"
                                               R"(<rect width="120" height="90" fill="#ff00ff"/><rect width="30" height="30" fill="#00ff00"/></svg>)";
    std::ofstream(desk.home / "pictured.md") << "# Pictured\n\n![marked](marked.png)\n\nSee [the site](https://example.com/doc-link).\n";

    const char* keep = std::getenv("VORN_KEEP_SHOTS");
    for (const char* name : {"pictured.md", "marked.png", "marked.svg"}) {
        SCOPED_TRACE(name);
        auto shown = test::runVornHelper({"show", desk.home / name});
        ASSERT_EQ(shown.code, 0) << shown.out << shown.err;
        Spread mark, body;
        // The picture arrives after the page: the shot is taken again until both colours show.
        test::eventually([&] {
            auto image = Image::decode(desk.screenshot());
            if (!image) return false;
            mark = spreadOf(image->bitmap(), [](const Color& c) { return c.green > 0.85 && c.red < 0.2 && c.blue < 0.2; });
            body = spreadOf(image->bitmap(), [](const Color& c) { return c.red > 0.85 && c.blue > 0.85 && c.green < 0.2; });
            if (keep && mark.count > 50 && body.count > 50)
                (void)image->bitmap().writePNG(std::string(keep) + "/viewer-" + name + ".png");
            return mark.count > 50 && body.count > 50;
        }, 20);
        ASSERT_GT(mark.count, 50) << desk.log();
        ASSERT_GT(body.count, 50);
        EXPECT_LT(mark.y, body.y) << "the mark is at the top";
        EXPECT_LT(mark.x, body.x) << "the mark is at the left";
    }

    ASSERT_EQ(test::runVornHelper({"show", desk.home / "pictured.md"}).code, 0);
    ASSERT_TRUE(test::eventually([&] { return desk.shows("# Pictured"); }, 20)) << ::testing::PrintToString(desk.viewerLines());
    auto viewer = desk.viewerIndex();
    ASSERT_TRUE(viewer);
    json clicked = desk.driver({{"cmd", "web"}, {"do", "click"}, {"view", *viewer}, {"link", 0}});
    ASSERT_EQ(clicked["ok"], true) << clicked.dump();
    EXPECT_TRUE(test::eventually([&] {
        return desk.log().find("open https://example.com/doc-link \u2014 not launched \u2014 no desktop session to show it on") !=
               std::string::npos;
    })) << desk.log();
}

}  // namespace
}  // namespace vorn
