// The viewer page's program on fixture documents: the blocks each kind reads to, the picture loaded
// through vorn://doc/, the rendered window sampled pixel by pixel, and link clicks turned into the
// page's `follow` and `external` messages.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/files/Paths.h"
#include "Platform/files/UserDefaults.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Image.h"
#include "Platform/ui/WindowRenderer.h"
#include "Platform/web/WebView.h"
#include "Vorn/desk/TileWindow.h"
#include "Vorn/documents/DocumentViewer.h"
#include "Vorn/documents/ViewerPage.h"
#include "Vorn/base/Log.h"
#include "support/TestSupport.h"

namespace vorn::test {
namespace {

using json = nlohmann::json;

// Shows fixture documents in a real DocumentViewer and reads the result in two ways: as the page's
// list of shown blocks, and as pixels of the window written to a PNG. The constructor returns
// after the page has reported ready, so a test can show a document straight away.
struct ViewerPageTest : ::testing::Test {
    TempDir dir{"vorn-page"};
    ScopedEnv home{"HOME", dir.path()};
    RunLoop loop{std::make_shared<ManualClock>()};
    std::string docs = dir / "docs";
    std::shared_ptr<DocumentViewer> viewer;

    ViewerPageTest() {
        // The main loop is set before the viewer is made and cleared after the viewer is gone, so
        // the viewer has a main loop for its whole life.
        RunLoop::setMain(&loop);
        Log::resetForTesting();
        UserDefaults::resetStandard();
        Paths::makeDirectories(dir / "Resources/Viewer");
        Paths::makeDirectories(docs + "/img");
        writeText(dir / "Resources/Viewer/index.html", "<!doctype html><main></main>");
        Bitmap red(40, 40);
        {
            // The inner scope ends the context before the PNG is written from the bitmap it draws
            // into.
            GraphicsContext ctx(red);
            ctx.setFillColor(Color::rgb(1, 0, 0));
            ctx.fill(CGRect(0, 0, 40, 40));
        }
        EXPECT_TRUE(red.writePNG(docs + "/img/red.png"));
        viewer = DocumentViewer::make(loop, dir / "Resources");
        // Showing a document and reading page() both come after this wait; the tests do not check
        // pageReady again.
        pump([&] { return viewer->pageReady; });
    }
    ~ViewerPageTest() override {
        viewer.reset();
        Log::resetForTesting();
        UserDefaults::resetStandard();
        RunLoop::setMain(nullptr);
    }
    // A void helper because ASSERT_TRUE returns from the function it stands in, which a
    // constructor cannot compile. On a timeout it therefore leaves pump alone, and the caller goes
    // on with the failure recorded.
    void pump(const std::function<bool()>& done) { ASSERT_TRUE(eventually(done, 10, [&] { loop.runOnce(0.005); })); }
    // Needs a web view whose program is a ViewerPage, since the result of the cast is dereferenced
    // directly.
    ViewerPage& page() { return *dynamic_cast<ViewerPage*>(viewer->web->program()); }
    // The viewer's window drawn with a document shown.
    Bitmap render(const std::string& name, const std::string& text) {
        show(name, text);
        const std::string png = dir / (name + ".png");
        EXPECT_TRUE(WindowRenderer::writeWindowPNG(*viewer->window, png, 1));
        auto image = Image::load(png);
        EXPECT_TRUE(image);
        // A function that returns a value cannot use ASSERT, so a picture that fails to load gives
        // a 1 × 1 bitmap and the failure is recorded by the expectation above.
        return image ? image->bitmap() : Bitmap(1, 1);
    }
    // Writes the file, shows it and reads the blocks without turning the loop, so it relies on the
    // text being in place when show() returns. Pictures arrive later and need pump().
    std::vector<std::string> show(const std::string& name, const std::string& text) {
        writeText(docs + "/" + name, text);
        EXPECT_TRUE(viewer->show(docs + "/" + name));
        return page().shown();
    }
};

TEST_F(ViewerPageTest, EachKindReadsToItsBlocks) {
    using V = std::vector<std::string>;
    // Each list item and each table row is an entry of its own, with cells joined by " | ". The
    // row of dashes under the table head yields nothing, the horizontal rule yields an empty
    // entry, and the fence's language is not part of the code.
    EXPECT_EQ(show("a.md", "# Title\n\n- one\n- **two**\n\n| h1 | h2 |\n|---|---|\n| a | b |\n\n> quoted\n\n---\n\n```swift\nlet x = 1\n```\n"),
              (V{"# Title", "\u2022 one", "\u2022 two", "h1 | h2", "a | b", "quoted", "", "let x = 1"}));
    EXPECT_EQ(show("c.diff", "--- a\n+++ b\n@@ -1 +1 @@\n-old\n+new"), (V{"--- a\n+++ b\n@@ -1 +1 @@\n-old\n+new"}));
    // Valid JSON is laid out again with two spaces a level, whatever its spacing in the file.
    EXPECT_EQ(show("d.json", "{\"k\":[1,\"s\"]}"), (V{"{\n  \"k\": [\n    1,\n    \"s\"\n  ]\n}"}));
    // JSON lines stay one to a line in a single block, and the final line break is dropped.
    EXPECT_EQ(show("e.jsonl", "{\"a\":1}\n{\"b\":2}\n"), (V{"{\"a\":1}\n{\"b\":2}"}));
    // A file that does not parse is still shown: first the notice, then the raw text as a second
    // block.
    EXPECT_EQ(show("f.json", "{oops"), (V{"Not valid JSON \u2014 shown as text.", "{oops"}));
    // A comma inside quotes does not split the cell, and a doubled quote stands for one, so "said
    // ""hi""" reads as said "hi".
    EXPECT_EQ(show("g.csv", "name,note\n\"Smith, J\",\"said \"\"hi\"\"\"\n"), (V{"name | note", "Smith, J | said \"hi\""}));
    EXPECT_EQ(show("h.tsv", "a\tb\n1\t2"), (V{"a | b", "1 | 2"}));
    // The page's title becomes a first-level heading, the script's text is left out, and the
    // link's words stay in their paragraph.
    EXPECT_EQ(show("i.html", "<html><title>T</title><script>x()</script><p>Para <a href='https://x.org'>link</a></p></html>"),
              (V{"# T", "Para link"}));
    // The first entry names the language, and the code block has its lines numbered from 1 with
    // two spaces after the number.
    EXPECT_EQ(show("j.py", "print(1)\nprint(2)"), (V{"python", "1  print(1)\n2  print(2)"}));
}

TEST_F(ViewerPageTest, RenderedDocumentShowsItsHeadingAndPicture) {
    show("doc.md", "# Heading\n\nText with a [link](other.md#part) and [web](https://example.com).\n\n![red](img/red.png)\n");
    // The picture is loaded while the loop turns, so the render has to wait until its entry reads
    // as shown; drawn earlier, the red pixels could be absent.
    pump([&] {
        auto lines = page().shown();
        return std::find(lines.begin(), lines.end(), "[picture img/red.png]") != lines.end();
    });
    const std::string png = dir / "page.png";
    ASSERT_TRUE(WindowRenderer::writeWindowPNG(*viewer->window, png, 1));
    auto image = Image::load(png);
    ASSERT_TRUE(image);
    const Bitmap& pixels = image->bitmap();
    size_t red = 0, lit = 0;
    for (int y = 28; y < 300; ++y)
        for (int x = 0; x < 400; ++x) {
            const Color c = pixels.pixel(x, y);
            // The bounds leave a little room for rounding in colour conversion and PNG storage,
            // while a pixel blended with the background does not count.
            if (c.red > 0.95 && c.green < 0.05 && c.blue < 0.05 && c.alpha > 0.9) ++red;
            // The three channels add up to 3 at most. Pure red adds up to 1, under the 1.5 asked
            // for, so the picture cannot pass for lit text.
            if (c.red + c.green + c.blue > 1.5) ++lit;
        }
    // The picture has 1600 pixels; asking for three quarters of them tolerates softened edges.
    EXPECT_GE(red, 1200u) << "the 40 × 40 picture is drawn";
    EXPECT_GT(lit, 100u) << "the heading and text are drawn";

    std::vector<json> posted;
    viewer->web->addScriptMessageHandler("vorn", [&](const json& body, const ScriptMessageOrigin&) { posted.push_back(body); });
    // Links are numbered from 0 in document order: other.md is 0 and the web address is 1. An
    // index past the last link returns false and posts nothing, which the count of two below
    // confirms.
    EXPECT_TRUE(viewer->web->clickLink(0));
    EXPECT_TRUE(viewer->web->clickLink(1));
    EXPECT_FALSE(viewer->web->clickLink(7));
    ASSERT_EQ(posted.size(), 2u);
    // A relative link is posted as written, fragment included; it is not resolved against the
    // folder of the document.
    EXPECT_EQ(posted[0], (json{{"action", "follow"}, {"path", "other.md#part"}}));
    EXPECT_EQ(posted[1], (json{{"action", "external"}, {"url", "https://example.com"}}));
}

TEST_F(ViewerPageTest, HtmlKeepsItsBlocksAndItsLinksInline) {
    using V = std::vector<std::string>;
    // The list items have no closing tag and the attributes use both kinds of quotes, so the
    // reader must end an item at the next item or at the end of the list.
    EXPECT_EQ(show("guide.html", "<h2>Start <em>here</em></h2><ul><li>Read <a href='other.md#intro'>the intro</a> first"
                                 "<li>then <a href=\"https://x.org/a\">the site</a></ul><blockquote>quiet</blockquote>"
                                 "<pre>\na  b\n  c</pre><style>p{}</style><script>alert(1)</script><p>end</p>"
                                 "<table><tr><th>k</th><th>v</th></tr><tr><td>x, y</td><td>1</td></tr></table>"),
              (V{"## Start here", "\u2022 Read the intro first", "\u2022 then the site", "quiet", "a  b\n  c", "end", "k | v", "x, y | 1"}));
    const auto& blocks = page().document().blocks;
    // Eight entries are shown but there are seven blocks, because the table is one block whose two
    // rows are listed separately.
    ASSERT_EQ(blocks.size(), 7u);
    EXPECT_EQ(blocks[6].rows, (std::vector<std::vector<std::string>>{{"k", "v"}, {"x, y", "1"}})) << "rows make one table";
    // The anchor is the heading's text in lower case with a hyphen for the space, and the em tag
    // inside the heading leaves no trace in it.
    EXPECT_EQ(blocks[0].anchor, "start-here");
    // The sentence is cut into three spans around the link, with the spaces kept in the outer two.
    // The link span's final 0 is also the index that clickLink() takes below.
    EXPECT_EQ(blocks[1].spans, (std::vector<PageBlocks::Span>{{"Read "},
                                                              {"the intro", false, false, false, PageBlocks::Tone::accent, 0},
                                                              {" first"}}))
        << "the link stands where it is in the sentence";
    EXPECT_EQ(blocks[3].kind, PageBlocks::Block::Kind::quote);
    EXPECT_EQ(blocks[4].kind, PageBlocks::Block::Kind::code);
    ASSERT_EQ(blocks[4].spans.size(), 1u);
    EXPECT_TRUE(blocks[4].spans[0].code) << "preformatted text is a code block, its lines and indentation kept";

    std::vector<json> posted;
    viewer->web->addScriptMessageHandler("vorn", [&](const json& body, const ScriptMessageOrigin&) { posted.push_back(body); });
    EXPECT_TRUE(viewer->web->clickLink(0));
    EXPECT_TRUE(viewer->web->clickLink(1));
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0], (json{{"action", "follow"}, {"path", "other.md#intro"}}));
    EXPECT_EQ(posted[1], (json{{"action", "external"}, {"url", "https://x.org/a"}}));
}

// What the markdown marks is drawn: an emphasised word slanted (not as plain text), and a column
// aligned right has its text at the right of the table.
TEST_F(ViewerPageTest, EmphasisAndColumnAlignmentAreDrawn) {
    // Counts light pixels in the columns from x0 up to but not including x1, with both clamped to
    // the bitmap so that a caller may pass a range that runs past its edges.
    auto bright = [](const Bitmap& b, int x0, int x1) {
        size_t n = 0;
        for (int y = 28; y < std::min(b.height(), 300); ++y)
            for (int x = std::max(0, x0); x < std::min(b.width(), x1); ++x) {
                const Color c = b.pixel(x, y);
                if (c.red + c.green + c.blue > 1.5) ++n;
            }
        return n;
    };
    // Both documents hold the same words, so a difference between the pictures comes from the
    // emphasis.
    const Bitmap plain = render("plain.md", "Plain words here\n");
    const Bitmap slanted = render("slanted.md", "*Plain words here*\n");
    ASSERT_EQ(plain.width(), slanted.width());
    size_t differing = 0;
    for (int y = 28; y < std::min(plain.height(), 200); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != slanted.pixel(x, y)) ++differing;
    EXPECT_GT(differing, 50u) << "the emphasised words are drawn otherwise than plain ones";

    const Bitmap left = render("left.md", "| Head | Tail |\n|---|---|\n| aaaa | zzzz |\n");
    // The tables differ in the colon of "--:" alone. The strip examined is the last eighth of the
    // width, so in a picture 400 wide it runs from 350 to 399.
    const Bitmap right = render("right.md", "| Head | Tail |\n|---|--:|\n| aaaa | zzzz |\n");
    const int w = right.width();
    EXPECT_EQ(bright(left, w - w / 8, w), 0u) << "a plain column starts at its left edge";
    EXPECT_GT(bright(right, w - w / 8, w), 20u) << "a right-aligned column ends at the table's right edge";
}

// Struck text has a line through it: one row of pixels inked along most of the words, which the
// same words unstruck do not have. Inline code stands out of the prose in a colour of its own.
TEST_F(ViewerPageTest, StruckTextAndInlineCodeAreDrawnAsSuch) {
    const Bitmap plain = render("plain.md", "Plain words here\n");
    const Bitmap struck = render("struck.md", "~~Plain words here~~\n");
    const Bitmap code = render("code.md", "`Plain words here`\n");
    // Taken near the bottom right corner, which a one-line document leaves empty, so the test
    // adapts to whatever background the theme draws.
    const Color ground = plain.pixel(plain.width() - 2, plain.height() - 2);
    // Distance from the background as the sum of the three channel differences, from 0 to 3. It
    // works for light text on dark and for dark on light.
    auto ink = [&](const Color& c) { return std::abs(c.red - ground.red) + std::abs(c.green - ground.green) + std::abs(c.blue - ground.blue); };
    // The longest run of inked pixels along one row of the text's band.
    auto longestRow = [&](const Bitmap& b) {
        int longest = 0;
        for (int y = 28; y < std::min(b.height(), 120); ++y) {
            int run = 0;
            for (int x = 0; x < b.width(); ++x) {
                // One pixel of background sets the run back to 0, so the gaps between letters keep
                // plain text short while an unbroken line goes on counting.
                run = ink(b.pixel(x, y)) > 0.6 ? run + 1 : 0;
                // Updated at each pixel rather than when a run ends, so a run that reaches the
                // right edge counts too.
                longest = std::max(longest, run);
            }
        }
        return longest;
    };
    EXPECT_LT(longestRow(plain), 30) << "glyphs alone make no long line";
    EXPECT_GT(longestRow(struck), 90) << "a line through the struck words";
    // The most inked pixel of each picture: the text's colour, and the code's.
    auto strongest = [&](const Bitmap& b) {
        // Starts from the background, whose distance is 0, so any inked pixel replaces it and a
        // blank picture returns the background itself.
        Color best = ground;
        for (int y = 28; y < std::min(b.height(), 120); ++y)
            for (int x = 0; x < b.width(); ++x)
                if (ink(b.pixel(x, y)) > ink(best)) best = b.pixel(x, y);
        return best;
    };
    const Color text = strongest(plain), coded = strongest(code);
    EXPECT_GT(std::abs(text.red - coded.red) + std::abs(text.green - coded.green) + std::abs(text.blue - coded.blue), 0.2)
        << "inline code in the text's own colour";
}

TEST_F(ViewerPageTest, SvgPicturesAreDrawn) {
    writeText(docs + "/box.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='30' height='20'><rect width='30' height='20' fill='#00ff00'/></svg>");
    ASSERT_TRUE(viewer->show(docs + "/box.svg"));
    // The entry changes to its final text once the picture has loaded, so the test waits for the
    // whole list to match.
    pump([&] { return page().shown() == std::vector<std::string>{"[picture box.svg]"}; });
    writeText(docs + "/broken.svg", "<svg");
    ASSERT_TRUE(viewer->show(docs + "/broken.svg"));
    // A fixed number of turns gives the load time to fail; the entry must then say that the
    // picture is not shown while show() itself still succeeded.
    for (int i = 0; i < 20; ++i) loop.runOnce(0.005);
    EXPECT_EQ(page().shown(), std::vector<std::string>{"[picture broken.svg, not shown]"});
}

TEST_F(ViewerPageTest, EvaluationErrorsAreReported) {
    auto& program = page();
    // The returned optional holds the error text, and an empty one means success. A call the page
    // does not know is reported in the words a JavaScript engine uses for an undefined name.
    EXPECT_EQ(program.evaluateChecked(*viewer->web, "Vorn.other({})"), "ReferenceError: Can't find variable: Vorn");
    // The argument is not valid JSON. An error is required here, but its wording is left open.
    EXPECT_TRUE(program.evaluateChecked(*viewer->web, "Vorn.render({oops)").has_value());
    // A successful call must also take effect: the colour named in the argument is in the
    // program's table afterwards.
    EXPECT_FALSE(program.evaluateChecked(*viewer->web, "Vorn.theme({\"ground\":\"#102030\"})"));
    EXPECT_EQ(program.colours().count("ground"), 1u);
}

}  // namespace
}  // namespace vorn::test
