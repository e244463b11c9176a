/*
 * Checks the console's drawing helpers for labels, fills, blocks and rules, and its two icon
 * caches, on an in-memory desk with one display and one running application. The tests call a
 * helper directly, then read back the returned layer, the canvas's sublayers and the list of
 * pulsing layers. Expected text widths come from the same font metrics, so no pixel figures are
 * written down. The palette and the lit-icon cache are reached through static calls and so are
 * shared by the consoles of the process; the tests set or clear them before relying on them.
 */
#include <gtest/gtest.h>

#include "Platform/simdesk/Desk.h"
#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Vorn/theme/DASHSkin.h"
#include "tests/Vorn/console/ConsoleFixture.h"

namespace vorn::test {
namespace {

struct ConsolePrimitivesTest : ConsoleHome {
    std::shared_ptr<Desk> desk = std::make_shared<Desk>(loop);
    std::unique_ptr<ConsoleWindow> c;

    // The desk is installed, given its display and its running application, and the loop drained
    // before the console is made, so that the console finds all of it in place.
    ConsolePrimitivesTest() {
        Desk::install(desk);
        DeskDisplay main;
        main.frame = CGRect(0, 0, 1512, 982);
        desk->setDisplays({main});
        DeskApplication notes;
        notes.name = "Notes";
        notes.bundle = "com.example.Notes";
        desk->launch(notes);
        loop.drain();
        c = make();
    }
    // The console goes first, while its desk is still installed; then the routed events are waited
    // for, and only then is the desk taken away.
    ~ConsolePrimitivesTest() override {
        c.reset();
        desk->waitEventsRouted();
        Desk::install(nullptr);
    }
    // Width of the text in the style the label is expected to use: the third attribute is 0.12 of
    // the size, 1.44 at size 12. If the label's style changes, this must change with it.
    static double measure(const std::string& text, double size) {
        return AttributedString(text, TextAttributes{Theme::display(size), Color::white(), 0.12 * size}).width();
    }
};

TEST_F(ConsolePrimitivesTest, LabelsElideOnlyWhenTrackedAndWidthIsGiven) {
    Color white = Color::white();
    // The last two arguments are the tracked switch and the pulse switch. Lower-case input comes
    // back in capitals.
    auto fits = c->label("ok", 12, white, ConsoleWindow::TextAlign::left, CGRect(0, 0, 200, 14), nullptr, true, false);
    EXPECT_EQ(shown(fits), "OK");
    // Measured in capitals, because that is what the label shows for the lower-case input.
    double wide = measure("ABCDEFGHIJ", 12);
    auto cut = c->label("abcdefghij", 12, white, ConsoleWindow::TextAlign::left, CGRect(0, 0, wide / 2, 14), nullptr, true,
                        false);
    std::string text = shown(cut);
    // The ellipsis takes three bytes in UTF-8, hence the 3 here and in the cut below.
    EXPECT_EQ(text.substr(text.size() - 3), "\u2026");
    EXPECT_LE(cut->attributedString->width(), wide / 2);
    // Puts one more letter before the ellipsis and expects it to overflow, so a label that cuts
    // too early fails as well as one that cuts too late.
    EXPECT_GT(measure(text.substr(0, text.size() - 3) + "X\u2026", 12), wide / 2) << "as long as fits";
    // Even where nothing fits, the first letter stays and the ellipsis follows it, so the text may
    // run past its rectangle.
    auto one = c->label("W", 12, white, ConsoleWindow::TextAlign::left, CGRect(0, 0, 1, 14), nullptr, true, false);
    EXPECT_EQ(shown(one), "W\u2026");
    auto whole = c->label("abcdefghij", 12, white, ConsoleWindow::TextAlign::left, CGRect(0, 0, 0, 14), nullptr, true, false);
    EXPECT_EQ(shown(whole), "ABCDEFGHIJ") << "a rectangle of width 0 shows the whole text";
    auto plain = c->label("abcdefghij", 12, white, ConsoleWindow::TextAlign::left, CGRect(0, 0, 5, 14), nullptr, false, true);
    EXPECT_EQ(plain->string, "ABCDEFGHIJ") << "untracked text is never shortened here";
    // The string stays whole and the text layer is left to cut it at the end when it draws.
    EXPECT_EQ(plain->truncationMode, TextTruncation::end);
    EXPECT_EQ(c->pulseLayers.back(), plain) << "registered when it pulses";
}

TEST_F(ConsolePrimitivesTest, FillsBlocksAndRulesPerFamily) {
    // A level line has a bounding box of height 0, which is the empty case used further down.
    Path line;
    line.moveTo({10, 10});
    line.lineTo({200, 10});
    Color red = Color::rgb(1, 0, 0);
    // Taken before anything is drawn, so that the last check can count the layers that were really
    // attached.
    size_t before = c->canvasLayer().sublayers().size();
    auto panelFill = c->fill(Path::rect(CGRect(0, 0, 100, 20)), red, true, 50.0);
    ASSERT_TRUE(std::dynamic_pointer_cast<GradientLayer>(panelFill)) << "a join x gives the sheen";
    auto sheen = std::static_pointer_cast<GradientLayer>(panelFill);
    // A join at x 50 in a box 100 wide ends the gradient at 50 / 100 = 0.5.
    EXPECT_DOUBLE_EQ(sheen->endPoint.x, 0.5);
    // The box starts at x 100 and the join lies at 0, so the fraction is not above 0 and the lower
    // bound applies.
    auto clamped = std::static_pointer_cast<GradientLayer>(c->fill(Path::rect(CGRect(100, 0, 100, 20)), red, false, 0.0));
    EXPECT_DOUBLE_EQ(clamped->endPoint.x, 0.05) << "the join is clamped to 0.05 … 1";

    Theme::setPalette(Palette::dash().front());
    auto flat = c->fill(line, red, true, std::nullopt);
    EXPECT_EQ(flat->superlayer(), nullptr) << "an empty box is returned unattached";
    EXPECT_NE(std::find(c->pulseLayers.begin(), c->pulseLayers.end(), panelFill), c->pulseLayers.end());
    EXPECT_EQ(std::find(c->pulseLayers.begin(), c->pulseLayers.end(), flat), c->pulseLayers.end()) << "and not registered";
    // Read after the palette was switched, since the block is compared with the ground of the
    // current palette.
    Color ground = toColor(Theme::palette().ground);
    auto groundBlock = c->block(CGRect(0, 0, 30, 30), ground, 10, nullptr, false);
    EXPECT_FALSE(std::dynamic_pointer_cast<GradientLayer>(groundBlock)) << "the ground colour stays flat";
    EXPECT_EQ(groundBlock->backgroundColor, ground);
    auto gloss = c->block(CGRect(0, 0, 30, 30), red, 10, nullptr, false);
    EXPECT_TRUE(std::dynamic_pointer_cast<GradientLayer>(gloss));
    // A radius of 10 was asked for; under this palette at most 3 comes back.
    EXPECT_LE(gloss->cornerRadius, 3);
    c->rule(CGRect(0, 40, 100, 2));
    auto rule = c->canvasLayer().sublayers().back();
    EXPECT_EQ(rule->shadowOpacity, 0.8);
    EXPECT_EQ(rule->shadowOffset, CGSize(0, 0));
    EXPECT_EQ(c->pulseLayers.back(), rule) << "a rule always pulses";
    // Two fills, two blocks and one rule make five; the fill of the line adds none.
    EXPECT_EQ(c->canvasLayer().sublayers().size(), before + 5);
}

TEST_F(ConsolePrimitivesTest, OccupiedFillTakesTheAccentFarthestFromThePrimary) {
    // Starts from a copy of the current palette, so that only the name, the primary and the
    // accents differ.
    Palette p = Theme::palette();
    p.name = "Test";
    p.primary = SRGBColour{1, 0, 0, 1};
    // Measured straight in RGB from red (1, 0, 0), the first accent is 0.1 away and blue about
    // 1.41, so blue wins.
    p.accents = {SRGBColour{0.9, 0, 0, 1}, SRGBColour{0, 0, 1, 1}};
    Theme::setPalette(p);
    EXPECT_EQ(ConsoleWindow::occupiedFill(), Color::rgb(0, 0, 1)) << "of accents 0, 1, 0, 1";
    // Green and blue are about 1.41 from red and cyan about 1.73. The winner stands last, so the
    // whole list has to be searched.
    p.accents = {SRGBColour{0, 1, 0, 1}, SRGBColour{0, 0, 1, 1}, SRGBColour{0.9, 0, 0, 1}, SRGBColour{0, 1, 1, 1}};
    Theme::setPalette(p);
    EXPECT_EQ(ConsoleWindow::occupiedFill(), Color::rgb(0, 1, 1));
    p.accents = {SRGBColour{0, 1, 0, 1}, SRGBColour{0, 0, 1, 1}};  // equally far: the earlier wins
    Theme::setPalette(p);
    EXPECT_EQ(ConsoleWindow::occupiedFill(), Color::rgb(0, 1, 0));
}

TEST_F(ConsolePrimitivesTest, IconsAndTheirCaches) {
    auto mask = c->appIcon(std::string("com.example.Notes"));
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->bitmap().width(), 256);
    EXPECT_TRUE(c->s.iconCache.count("com.example.Notes"));
    EXPECT_FALSE(c->appIcon(std::string("com.example.Missing")));
    // The count is asserted before the entry is read with square brackets, because that operator
    // would itself add an empty entry for an absent key.
    ASSERT_TRUE(c->s.iconCache.count("com.example.Missing")) << "absence is remembered for this window";
    EXPECT_FALSE(c->s.iconCache["com.example.Missing"]);
    // An empty bundle gives no icon and, unlike an unknown one, leaves no entry behind.
    EXPECT_FALSE(c->appIcon(std::string("")));
    EXPECT_FALSE(c->s.iconCache.count(""));

    // Cleared first because entries from other consoles would spoil the counts below.
    auto& cache = ConsoleWindow::phosphorCache();
    cache.clear();
    auto amber = c->phosphorIcon(std::string("com.example.Notes"), Color::rgb(1, 0.5, 0));
    ASSERT_TRUE(amber);
    EXPECT_EQ(amber->bitmap().width(), 128);
    c->phosphorIcon(std::string("com.example.Notes"), Color::rgb(0, 1, 0));
    EXPECT_EQ(cache.size(), 2u) << "two lit colours, two entries";
    c->phosphorIcon(std::string("com.example.Notes"), Color::rgb(1, 0.5, 0));
    EXPECT_EQ(cache.size(), 2u);
    // The key joins the bundle and the three colour parts, written with one decimal.
    EXPECT_TRUE(cache.count("com.example.Notes|1.0,0.5,0.0"));
    EXPECT_FALSE(c->phosphorIcon(std::string("com.example.Missing"), Color::rgb(1, 0.5, 0)));
    EXPECT_EQ(cache.size(), 2u) << "a missing application is looked up again, never remembered";
    // Starting the application after both lookups failed shows the difference between the caches:
    // one looks again, the other answers from its stored absence.
    DeskApplication late;
    late.name = "Late";
    late.bundle = "com.example.Missing";
    desk->launch(late);
    loop.drain();
    EXPECT_TRUE(c->phosphorIcon(std::string("com.example.Missing"), Color::rgb(1, 0.5, 0)));
    EXPECT_FALSE(c->appIcon(std::string("com.example.Missing"))) << "the mask cache keeps its absence";
}

}  // namespace
}  // namespace vorn::test
