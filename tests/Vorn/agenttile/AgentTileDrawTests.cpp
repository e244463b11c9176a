/*
 * Paints the agent tile's views off screen and checks their layout, colours and text. Most tests
 * set a view's public fields, paint it into a bitmap, then compare single pixels with theme
 * colours and the view's rectangles with worked-out numbers. The chip row, filter bar and review
 * tray rectangles are read after painting, while the slash menu and the right rail are asked for
 * theirs directly. The last tests call static helpers for pill colours, the blink animation and
 * the copied text. Palette, alert flag, main run loop and pasteboard are shared state, so the
 * order of steps within a test matters.
 */
#include <gtest/gtest.h>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/ui/Menu.h"
#include "Platform/ui/Pasteboard.h"
#include "Platform/ui/ScrollView.h"
#include "Vorn/agenttile/ChipRow.h"
#include "Vorn/agenttile/FilterBar.h"
#include "Vorn/agenttile/ReviewTray.h"
#include "Vorn/agenttile/RightRail.h"
#include "Vorn/agenttile/SlashMenu.h"
#include "Vorn/agenttile/StreamView.h"
#include "Vorn/agenttile/SwitchStrip.h"
#include "Vorn/agenttile/TileDrawing.h"
#include "Vorn/theme/SkinDrawing.h"
#include "VornCore/text/HomePath.h"
#include "tests/Vorn/theme/ThemeHome.h"

#include <cstdlib>

namespace vorn {
namespace {

// Fixes the palette to Coral, so the expected colours, which are read from the theme at run time,
// come from the same palette as the painted ones. The helpers turn both sides into hex strings, so
// a failed comparison prints readable colours.
struct TileDraw : test::ThemeHome {
    TileDraw() { Theme::setPalette(*Palette::find("Coral")); }

    // Paints the view into a bitmap of its size (y down, as the flipped views draw) and, when
    // VORN_KEEP_PNGS names a folder, keeps the picture there to be looked at.
    Bitmap paint(View& view, const std::string& name) {
        const CGRect b = view.bounds();
        // The bitmap is one pixel per point, so view coordinates can be used directly as pixel
        // coordinates. Fractions are cut off, both in the size here and in the sampling helpers.
        Bitmap bitmap(static_cast<int>(b.width()), static_cast<int>(b.height()));
        GraphicsContext ctx(bitmap, 1);
        view.draw(ctx, b);
        if (const char* dir = std::getenv("VORN_KEEP_PNGS")) (void)bitmap.writePNG(std::string(dir) + "/" + name + ".png");
        return bitmap;
    }
    static std::string hex(const SRGBColour& c) { return toColor(c).hex(); }
    static std::string at(const Bitmap& b, double x, double y) { return b.pixel(static_cast<int>(x), static_cast<int>(y)).hex(); }
    static double alphaAt(const Bitmap& b, double x, double y) { return b.pixel(static_cast<int>(x), static_cast<int>(y)).alpha; }
};

using ChipRowDraw = TileDraw;

TEST_F(ChipRowDraw, FunnelOutlinedOpenOrActive) {
    ChipRow row(CGRect(0, 0, 600, 24));
    // Closed and inactive: outlined, glyph in accent 1, the capsule's inside left clear.
    Bitmap b = paint(row, "chiprow-funnel-outlined");
    // The funnel takes the last 38 points of the row: 600 − 38 = 562. The pixel at x = 581 lies on
    // its centre line and hits the glyph; the one at x = 568 is 6 points inside the left edge,
    // clear of the glyph.
    EXPECT_EQ(row.funnelRect, CGRect(562, 0, 38, 24));
    EXPECT_EQ(at(b, 581, 8), hex(Theme::accent(1)));
    EXPECT_EQ(alphaAt(b, 568, 12), 0);
    row.filterOpen = true;
    b = paint(row, "chiprow-funnel-open");
    EXPECT_EQ(at(b, 568, 12), hex(Theme::accent(1)));
    EXPECT_EQ(at(b, 581, 8), hex(Theme::ink(Theme::accent(1))));
    // The filter is still open here, so this also shows that the active amber takes precedence
    // over the open state's accent.
    row.filterActive = true;
    b = paint(row, "chiprow-funnel-active");
    EXPECT_EQ(at(b, 568, 12), hex(TileDrawing::amber));
    EXPECT_EQ(hex(TileDrawing::amber), "#FFB000FF");
    // Nothing else on the right: only the funnel (and the pipeline's edge).
    EXPECT_EQ(row.bgRect, CGRect());
    EXPECT_EQ(row.linksRect, CGRect());
    EXPECT_EQ(row.pipeRect, CGRect());  // no runs: no pipeline, no hit area
}

TEST_F(ChipRowDraw, BackgroundAndLinksChipsLineUpLeftOfTheFunnel) {
    ChipRow row(CGRect(0, 0, 800, 24));
    // The first list is counted as BG and the second as WATCH, so two and one entries give "BG · 2
    // · WATCH 1".
    row.bg = {{"npm run dev", "tail -f x"}, {"nc -l 9000"}};
    row.links = {LinkFinder::Harvested{*Url::parse("https://a.io"), "a", std::nullopt}};
    Bitmap b = paint(row, "chiprow-bg-links");
    const double bgWidth = TileDrawing::label("BG · 2 · WATCH 1", Theme::display(12), SRGBColour::white(), 1).width() + 22;
    // The chips are laid out from right to left: the funnel starts at 800 − 38 = 762, the
    // background chip ends 8 points before it, and the links chip ends 8 points before that. Each
    // is as wide as its label plus 22.
    EXPECT_DOUBLE_EQ(row.bgRect.maxX(), 762 - 8);
    EXPECT_DOUBLE_EQ(row.bgRect.width(), bgWidth);
    EXPECT_EQ(at(b, row.bgRect.minX() + 4, 12), hex(TileDrawing::stateColour("shell")));
    const double linksWidth = TileDrawing::label("LINKS · 1", Theme::display(12), SRGBColour::white(), 1).width() + 22;
    EXPECT_DOUBLE_EQ(row.linksRect.maxX(), row.bgRect.minX() - 8);
    EXPECT_DOUBLE_EQ(row.linksRect.width(), linksWidth);
    EXPECT_EQ(alphaAt(b, row.linksRect.minX() + 5, 12), 0);  // outlined only

    // Painting the same row again must replace the old layout: with the first list empty the BG
    // part drops out of the label, and with no links the earlier links rectangle goes back to
    // empty.
    row.bg = {{}, {"a", "b", "c"}};
    row.links.clear();
    paint(row, "chiprow-watch");
    const double watchWidth = TileDrawing::label("WATCH · 3", Theme::display(12), SRGBColour::white(), 1).width() + 22;
    EXPECT_DOUBLE_EQ(row.bgRect.width(), watchWidth);
    EXPECT_EQ(row.linksRect, CGRect());
}

TEST_F(ChipRowDraw, FactsKeepTheRoomAndCapTheFirstValue) {
    const std::string longDir = "/Users/x/" + std::string(200, 'd');
    ChipRow wide(CGRect(0, 0, 1200, 24));
    wide.chips = {{"DIR", longDir}, {"BRANCH", "main"}};
    Bitmap b = paint(wide, "chiprow-facts-wide");
    // A fact chip is its label part, the text plus 16, followed by its value part. The 200-letter
    // folder would run far past the 260 points that the first value may take, and the next chip
    // starts 6 points after it.
    const double lw = TileDrawing::label("DIR", Theme::display(11), SRGBColour::white(), 1).width() + 16;
    ASSERT_TRUE(wide.rects.contains("DIR"));
    EXPECT_DOUBLE_EQ(wide.rects["DIR"].width(), lw + 260);
    EXPECT_TRUE(wide.rects.contains("BRANCH"));
    EXPECT_DOUBLE_EQ(wide.rects["BRANCH"].minX(), lw + 260 + 6);
    EXPECT_EQ(at(b, 4, 12), hex(Theme::accent(1)));            // the label part
    EXPECT_EQ(at(b, lw + 3, 3), hex(Theme::palette().panel));  // the value part's fill
    EXPECT_EQ(wide.toolTipRects(), std::vector<CGRect>{wide.rects["DIR"]});

    // Narrow: the first chip takes what room there is; a chip left with 40 points or less is not drawn.
    ChipRow narrow(CGRect(0, 0, 200, 24));
    narrow.chips = {{"DIR", longDir}, {"BRANCH", "main"}};
    paint(narrow, "chiprow-facts-narrow");
    // The funnel starts at 200 − 38 = 162 and the facts stop 8 points before it, at 154. The first
    // chip ends 8 points short of that, at 146, which leaves no usable room for BRANCH.
    const double limit = 162 - 8;
    EXPECT_DOUBLE_EQ(narrow.rects["DIR"].width(), lw + (limit - lw - 8));
    EXPECT_FALSE(narrow.rects.contains("BRANCH"));
    // Here the limit is 100 − 38 − 8 = 54, and the value would get 54 − label − 8. The label part
    // alone is over 16 points, so fewer than 30 remain and even the short "/x" is dropped.
    ChipRow tiny(CGRect(0, 0, 100, 24));
    tiny.chips = {{"DIR", "/x"}};
    paint(tiny, "chiprow-facts-tiny");
    EXPECT_TRUE(tiny.rects.empty());
    EXPECT_TRUE(tiny.toolTipRects().empty());
}

TEST_F(ChipRowDraw, FolderToolTipAndAges) {
    ChipRow row(CGRect(0, 0, 600, 24));
    row.home = "/home/al";
    row.chips = {{"DIR", "x"}};
    paint(row, "chiprow-tooltip");
    const CGPoint inside{5, 5};
    // The tooltip follows cwd, not the chip's text "x", and changes without a repaint.
    // "/home/alice/x" begins with the letters of "/home/al" but is not inside that folder, so it
    // must stay unshortened.
    for (const auto& [cwd, shown] : std::vector<std::pair<std::string, std::string>>{
             {"/home/al/src/app", "~/src/app"}, {"/home/al", "~"}, {"/home/alice/x", "/home/alice/x"}, {"/opt/x", "/opt/x"}}) {
        row.cwd = cwd;
        EXPECT_EQ(row.toolTipAt(inside), shown);
    }
    // This point lies in the funnel, outside the folder chip.
    EXPECT_EQ(row.toolTipAt(CGPoint{590, 5}), std::nullopt);
    EXPECT_EQ(HomePath::abbreviated("/home/al/", "/home/al/"), "~/");

    using namespace std::chrono;
    // A fixed instant keeps the ages exact. Units are rounded down, and hours run on to 47 before
    // days take over: 172799 s is still 47H, 172800 s is 2D.
    const Date now = system_clock::time_point(hours(1000));
    for (const auto& [age, label] : std::vector<std::pair<long, std::string>>{
             {59, "NOW"}, {60, "1M"}, {3599, "59M"}, {3600, "1H"}, {172799, "47H"}, {172800, "2D"}})
        EXPECT_EQ(ChipRow::age(now - seconds(age), now), label) << age;
    EXPECT_EQ(ChipRow::age(std::nullopt, now), "—");
}

using FilterBarDraw = TileDraw;

TEST_F(FilterBarDraw, GroupsFilledWhenShownOutlinedWhenOff) {
    FilterBar bar(CGRect(0, 0, 500, 24));
    bar.field->setFrame(CGRect(300, 3, 150, 18));
    bar.on.erase("HAIL");
    Bitmap b = paint(bar, "filterbar-hail-off");
    ASSERT_EQ(bar.rects.size(), 4u);
    // The groups are 64 wide and start 70 apart, so the fourth begins at 3 × 70 = 210. The pixels
    // below are each taken 8 points into a group, at 8, 78, 148 and 218.
    EXPECT_EQ(bar.rects[3], CGRect(210, 0, 64, 24));
    EXPECT_EQ(at(b, 8, 12), hex(Theme::accent(1)));               // SAYS filled
    EXPECT_EQ(alphaAt(b, 78, 12), 0);                             // HAIL outlined
    EXPECT_EQ(at(b, 148, 12), hex(Theme::palette().primary));     // TOOLS
    EXPECT_EQ(at(b, 218, 12), hex(TileDrawing::amber));           // ASK
    // The field's frame starts at 300, so this pixel shows that the panel fill reaches past the
    // field's left edge.
    EXPECT_EQ(at(b, 296, 12), hex(Theme::palette().panel));       // behind the field
    EXPECT_EQ(hex(FilterBar::colour("HAIL")), hex(Theme::accent(3)));
    EXPECT_EQ(hex(FilterBar::colour("anything")), hex(TileDrawing::amber));
}

using SlashMenuDraw = TileDraw;

TEST_F(SlashMenuDraw, RowsBadgesAndTheDescriptionColumn) {
    // Three rows of 26 with a margin of 4 above and below; row 1 therefore starts at 4 + 26 = 30.
    SlashMenu menu(CGRect(0, 0, 400, 4 + 26 * 3 + 4));
    menu.items = {SlashCommand{"review", "Review the change", std::nullopt, {}, false, "claude"},
                  SlashCommand{"model", "Pick a model", "[name]", {}, true, "claude"},
                  SlashCommand{"x", "d", std::nullopt, {}, false, "user"}};
    menu.sel = 1;
    Bitmap b = paint(menu, "slashmenu");
    EXPECT_EQ(menu.rowRect(1), CGRect(4, 30, 392, 26));
    EXPECT_EQ(at(b, 6, 43), hex(Theme::accent(1)));  // the selected row
    // The description column starts at 10 + max(name width + 12, 150) and stops 10 (or, with the
    // picker badge, 90) points before the row's end.
    EXPECT_EQ(menu.descriptionRect(0), CGRect(4 + 160, 4 + 5, 396 - 10 - 164, 16));
    EXPECT_DOUBLE_EQ(menu.descriptionRect(1).maxX(), 396 - 90);
    // A description box of 30 points or less is not drawn.
    SlashMenu narrow(CGRect(0, 0, 4 + 160 + 30 + 10 + 4, 40));
    narrow.items = {SlashCommand{"x", "d", std::nullopt, {}, false, "user"}};
    EXPECT_EQ(narrow.descriptionRect(0).width(), 0);
    narrow.setFrameSize(CGSize{4 + 160 + 31 + 10 + 4, 40});
    EXPECT_EQ(narrow.descriptionRect(0).width(), 31);
}

using RightRailDraw = TileDraw;

TEST_F(RightRailDraw, PathEndsAndThumb) {
    RightRail rail(CGRect(0, 0, 40, 300));
    rail.stripHeight = 30;
    // The path is built again on each call, so the checks see the current barStartX. Its start is
    // held between 5 and W − 16 = 24.
    const auto start = [&] { return rail.railPath().elements().front().points[0]; };
    rail.barStartX = -5;
    EXPECT_EQ(start(), (CGPoint{5, 10}));
    rail.barStartX = 1000;
    EXPECT_EQ(start(), (CGPoint{24, 10}));  // the elbow's start, W − 16
    rail.barStartX = 0;

    EXPECT_EQ(rail.thumbRect(), std::nullopt);
    auto scroll = View::make<ScrollView>(CGRect(0, 0, 200, 100));
    auto doc = View::make(CGRect(0, 0, 200, 1000));
    scroll->setDocumentView(doc);
    rail.scroll = scroll;
    // The track is 300 − 30 = 270 long, and the thumb takes the visible share of the document: 100
    // / 1000 × 270 = 27. At the largest offset, 900, its lower end meets the end of the track.
    EXPECT_EQ(rail.thumbRect(), CGRect(30, 30, 10, 27));
    scroll->scrollTo(CGPoint{0, 900});
    EXPECT_EQ(rail.thumbRect(), CGRect(30, 30 + 270 - 27, 10, 27));
    doc->setFrameSize(CGSize{200, 5000});
    scroll->scrollTo(CGPoint{0, 0});
    // The plain share would be 100 / 5000 × 270 = 5.4, so the minimum length applies.
    EXPECT_EQ(rail.thumbRect(), CGRect(30, 30, 10, 24));  // never shorter than 24
    doc->setFrameSize(CGSize{200, 50});
    scroll->scrollTo(CGPoint{0, 0});
    EXPECT_EQ(rail.thumbRect(), CGRect(30, 30, 10, 270));  // a short document: full length at the top
    Bitmap b = paint(rail, "rightrail");
    EXPECT_EQ(at(b, 35, 200), hex(TileDrawing::band()));
    EXPECT_EQ(at(b, 20, 15), hex(TileDrawing::band().blended(0.35, Theme::palette().ground)));
    // A document of no height has no share to compute, so there is no thumb at all.
    doc->setFrameSize(CGSize{200, 0});
    EXPECT_EQ(rail.thumbRect(), std::nullopt);
    Theme::alertActive = true;
    EXPECT_EQ(hex(TileDrawing::band()), hex(Theme::palette().alert));
    // The flag is global, so it is put back for the code that runs afterwards.
    Theme::alertActive = false;
}

using ReviewTrayDraw = TileDraw;

TEST_F(ReviewTrayDraw, CaptionAndButtons) {
    ReviewTray tray(CGRect(0, 0, 400, 24));
    tray.count = 1;
    EXPECT_EQ(tray.caption(), "REVIEW · 1 NOTE");
    tray.count = 2;
    EXPECT_EQ(tray.caption(), "REVIEW · 2 NOTES");
    Bitmap b = paint(tray, "reviewtray");
    // Both buttons are 76 wide: the clear button ends 2 points before the tray's edge, at 398, and
    // the send button ends 6 points before it, at 316.
    EXPECT_EQ(tray.sendRect, CGRect(240, 1, 76, 22));
    EXPECT_EQ(tray.clearRect, CGRect(322, 1, 76, 22));
    EXPECT_EQ(at(b, 248, 12), hex(TileDrawing::amber));
    EXPECT_EQ(at(b, 330, 12), hex(Theme::accent(1)));
}

// Installs a main run loop on a manual clock standing at 1000 s, which makes the blink's phase
// predictable. The destructor clears the main loop before the member that owns it is destroyed, so
// no dangling pointer stays behind.
struct SwitchStripFill : TileDraw {
    ManualClock* clock = nullptr;
    std::unique_ptr<RunLoop> loop;
    SwitchStripFill() {
        auto c = std::make_shared<ManualClock>(1000.0);
        clock = c.get();
        loop = std::make_unique<RunLoop>(c);
        RunLoop::setMain(loop.get());
    }
    ~SwitchStripFill() override { RunLoop::setMain(nullptr); }
};

TEST_F(SwitchStripFill, ColoursAndTheWorkingBlink) {
    SwitchStrip::Pill idle{"k", "A", "idle"};
    EXPECT_EQ(hex(SwitchStrip::fill(idle, false)), hex(Theme::palette().band));
    EXPECT_EQ(hex(SwitchStrip::fill(idle, true)), hex(Theme::palette().band.blended(0.12, SRGBColour::white())));
    SwitchStrip::Pill waiting{"k", "A", "waiting"};
    EXPECT_EQ(hex(SwitchStrip::fill(waiting, false)), hex(TileDrawing::amber));
    Theme::alertActive = true;
    EXPECT_EQ(hex(SwitchStrip::fill(idle, false)), hex(Theme::palette().alert));
    Theme::alertActive = false;

    Layer pill;
    pill.backgroundColor = toColor(Theme::palette().primary);
    // A sublayer named "scan" is planted first, to show that scanner() removes it when it sets up
    // the blink.
    auto scan = Layer::make();
    scan->name = "scan";
    pill.addSublayer(scan);
    SwitchStrip::scanner(pill, nullptr, 0, 0, true);
    EXPECT_TRUE(pill.sublayers().empty());
    auto blink = std::dynamic_pointer_cast<const KeyframeAnimation>(pill.animation("blink"));
    ASSERT_TRUE(blink);
    const Color dim = toColor(Theme::palette().primary.blended(0.45, Theme::palette().ground));
    EXPECT_EQ(blink->values, (std::vector<AnimValue>{*pill.backgroundColor, *pill.backgroundColor, dim, dim}));
    // The repeated 0.55 makes a hard switch: the pill keeps its own colour for 0.605 s of the 1.1
    // s cycle and is dim for the remaining 0.495 s.
    EXPECT_EQ(blink->keyTimes, (std::vector<double>{0, 0.55, 0.55, 1}));
    EXPECT_EQ(blink->calculationMode, KeyframeAnimation::CalculationMode::discrete);
    EXPECT_DOUBLE_EQ(blink->duration, 1.1);
    EXPECT_TRUE(std::isinf(blink->repeatCount));
    // The offset is the clock time modulo the cycle, about 0.1 s here, so pills that start at
    // different moments still blink in step.
    EXPECT_NEAR(blink->timeOffset, std::fmod(1000.0, 1.1), 1e-9);
    SwitchStrip::scanner(pill, nullptr, 0, 0, false);
    EXPECT_EQ(pill.animation("blink"), nullptr);
    // With reduced motion the blink stays off even though the final argument asks for it.
    MotionPreference::setReduceMotion(true);
    SwitchStrip::scanner(pill, nullptr, 0, 0, true);
    EXPECT_EQ(pill.animation("blink"), nullptr);
}

using StreamViewItems = TileDraw;

TEST_F(StreamViewItems, ColoursAndCopyText) {
    using AgentStream::Kind;
    const auto item = [](Kind kind, bool failed = false, bool open = false) {
        return AgentStream::Item("id", kind, "Bash", std::nullopt, "ls", std::string("a\nb"), {}, failed, open);
    };
    const Palette& p = Theme::palette();
    EXPECT_EQ(hex(StreamView::colour(item(Kind::hail))), hex(Theme::accent(3)));
    EXPECT_EQ(hex(StreamView::colour(item(Kind::says))), hex(Theme::accent(1)));
    EXPECT_EQ(hex(StreamView::colour(item(Kind::tool, true, true))), hex(p.alert));  // failed wins over open
    EXPECT_EQ(hex(StreamView::colour(item(Kind::tool, false, true))), hex(p.primary));
    EXPECT_EQ(hex(StreamView::colour(item(Kind::tool))), hex(p.primary.blended(0.45, p.band)));
    EXPECT_EQ(hex(StreamView::colour(item(Kind::ask))), "#FFB000FF");
    EXPECT_EQ(hex(StreamView::colour(item(Kind::fault))), hex(p.alert));
    EXPECT_EQ(hex(StreamView::colour(item(Kind::cmd))), hex(Theme::accent(0)));

    // The flag adds the output below the first line. The name "Bash" is put in front for a tool
    // but left out for a says item.
    EXPECT_EQ(StreamView::text(item(Kind::tool), false), "Bash · ls");
    EXPECT_EQ(StreamView::text(item(Kind::tool), true), "Bash · ls\na\nb");
    EXPECT_EQ(StreamView::text(item(Kind::says), true), "ls\na\nb");
    AgentStream::Item ask("q", Kind::ask, "", std::nullopt, "Which?", std::nullopt, {"one", "two", "three"}, false, false);
    // The options are numbered from 1 and included even with the flag off.
    EXPECT_EQ(StreamView::text(ask, false), "Which?\n1. one\n2. two\n3. three");
    AgentStream::Item handed = item(Kind::tool);
    // A handed-back report replaces the whole text, the name and the command as well as the
    // output.
    handed.handback = Subagents::Handback{};
    handed.handback->report = "final report";
    EXPECT_EQ(StreamView::text(handed, true), "final report");

    MenuItem copy("Copy");
    copy.representedObject = std::string("copied");
    StreamView::copyText(copy);
    EXPECT_EQ(Pasteboard::general().string(), "copied");
    MenuItem other("Copy");
    // An object that is not a string is ignored, so the pasteboard keeps the text copied before.
    other.representedObject = 42;
    StreamView::copyText(other);
    EXPECT_EQ(Pasteboard::general().string(), "copied");
}

}  // namespace
}  // namespace vorn
