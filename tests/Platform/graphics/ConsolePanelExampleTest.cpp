// An example of the graphics stand-in at work: a small console-like panel (elbow, rail blocks,
// header with track and gauge, pills, a seven-segment read-out, symbols and an application icon,
// a masked band) rendered at 2× and written to build/graphics-example/console-panel.png, to be
// looked at by eye. The assertions check a few pixels of it.
#include <gtest/gtest.h>

#include <filesystem>

#include "MediaClock.h"
#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/PlaceholderIcon.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/SystemSymbols.h"
#include "Platform/graphics/TextLayer.h"
#include "support/TestPaths.h"

using namespace vorn;

namespace {

const Color kGround = Color::rgb255(0, 0, 0);
const Color kOrange = Color::rgb255(255, 153, 0);
const Color kLavender = Color::rgb255(204, 153, 204);
const Color kPanelBlue = Color::rgb255(153, 153, 255);
const Color kSalmon = Color::rgb255(255, 136, 102);
const Color kText = Color::rgb255(255, 221, 170);
const Color kPanelRed = Color::rgb255(210, 37, 22);

// If Antonio-Bold can't be found, the text is set in the heavy system face, so the panel still
// renders on a machine without it, with different letter shapes.
Font display(double size) { return Font::named("Antonio-Bold", size).value_or(Font::system(size, Font::Weight::heavy)); }

// The head elbow: bar going down, arm to the right, an outer corner of 36 and an inner one of 18.
Path elbow(double x, double y, double barW, double armW, double armH, double height) {
    // The outline starts at the bar's bottom left and runs clockwise on a y-down canvas. Each
    // curve takes its control point first and its end second, and both control points sit on the
    // square corner being rounded. The arm must be longer than barW + 18, and the height at least
    // 36 and armH + 18, or the outline folds back on itself. The head uses 84, 300, 14 and 60: the
    // inner curve goes from (118, 30) to (100, 48) and the bar ends at y = 76.
    Path p;
    p.moveTo({x, y + height});
    p.lineTo({x, y + 36});
    p.quadCurveTo({x, y}, {x + 36, y});
    p.lineTo({x + armW, y});
    p.lineTo({x + armW, y + armH});
    p.lineTo({x + barW + 18, y + armH});
    p.quadCurveTo({x + barW, y + armH}, {x + barW, y + armH + 18});
    p.lineTo({x + barW, y + height});
    p.closeSubpath();
    return p;
}

std::shared_ptr<GradientLayer> sheen(CGRect r, Color c) {
    auto g = GradientLayer::make();
    g->setFrame(r);
    // Both ends come from the same colour, one blended slightly with white and the other with
    // black, so the block keeps its hue and gets a faint slope of brightness.
    g->colors = {c.blendedOr(0.09, Color::white()), c.blendedOr(0.08, Color::black())};
    return g;
}

std::shared_ptr<TextLayer> label(const std::string& text, CGRect frame, double size, Color color, double kern,
                                 TextAlignment align) {
    auto t = TextLayer::make();
    t->setFrame(frame);
    t->attributedString = AttributedString(text, {display(size), color, kern});
    t->alignmentMode = align;
    // Text wider than its frame is cut at the end, so a long title such as "Layout dwindle tall"
    // can't run out of its pill.
    t->truncationMode = TextTruncation::end;
    return t;
}

std::shared_ptr<Layer> pill(const std::string& text, CGRect r, Color c, bool lit) {
    // The group gets no frame of its own, so r and everything derived from it stay in the
    // coordinates of the layer the pill is added to.
    auto group = Layer::make();
    auto body = Layer::make();
    body->setFrame(r);
    body->backgroundColor = c;
    // Half the height as radius turns the rectangle into a capsule: 13 for a height of 26.
    body->cornerRadius = r.height() / 2;
    group->addSublayer(body);
    if (lit) {
        auto ring = Layer::make();
        // A negative inset grows the rectangle by 3 on each side. A 100 × 26 body gets a 106 × 32
        // ring, and the radius is recomputed from the grown height, (26 + 6) / 2 = 16, so its ends
        // stay round.
        ring->setFrame(r.insetBy(-3, -3));
        ring->cornerRadius = (r.height() + 6) / 2;
        ring->borderWidth = 2;
        ring->borderColor = kText;
        group->addSublayer(ring);
    }
    // The label box is 18 high and centred vertically, and it stops 12 short of the right edge.
    // For the pill at (120, 90, 100, 26) it is (130, 94, 78, 18).
    group->addSublayer(label(text, CGRect(r.minX() + 10, r.minY() + (r.height() - 18) / 2, r.width() - 22, 18), 12.5,
                             Color::black(), 1.0, TextAlignment::right));
    return group;
}

// The header drawn immediately, into an image used as a layer's contents.
Image header(double width, double gauge) {
    // The bitmap is sized in pixels and the context draws in points, so 60 pixels at scale 2 make
    // a header 30 points high. The factor here must match the scale given to the context and to
    // the Image.
    Bitmap bmp(int(width * 2), 60);
    GraphicsContext ctx(bmp, 2);
    ctx.setFillColor(kPanelBlue);
    Path left;
    left.moveTo({36, 7});
    left.lineTo({18, 7});
    // The arc joins the cap's top point (18, 7) to its bottom point (18, 23) around the left side.
    // The right cap uses the same angles with the last flag reversed, which makes it the mirror
    // image.
    left.addArc({18, 15}, 8, 1.5 * M_PI, 0.5 * M_PI, true);
    left.lineTo({36, 23});
    left.closeSubpath();
    ctx.fill(left);
    Path right;
    right.moveTo({width - 36, 7});
    right.lineTo({width - 18, 7});
    right.addArc({width - 18, 15}, 8, 1.5 * M_PI, 0.5 * M_PI, false);
    right.lineTo({width - 36, 23});
    right.closeSubpath();
    ctx.fill(right);
    AttributedString title("OPS", {display(17), kOrange, 1.3});
    AttributedString info("4", {display(13), kText.withAlpha(0.75), 1.1});
    CGSize ts = title.size(), is = info.size();
    ctx.draw(title, {44, 15 - ts.height / 2});
    ctx.draw(info, {width - 44 - is.width, 15 - is.height / 2});
    // The track fills what the two texts leave free, with a gap of 8 beside each: the title starts
    // at 44, and the info ends at width - 44.
    double a = 44 + ts.width + 8, e = width - 52 - is.width;
    // Texts too wide for the header would make e - a negative; the track then shrinks to zero
    // width.
    CGRect track(a, 7, std::max(0.0, e - a), 16);
    ctx.setFillColor(kPanelBlue.blendedOr(0.45, kGround));
    ctx.fill(track);
    // The comparisons are strict, so exactly 0.6 is still blue and exactly 0.85 still amber. The
    // panel passes 0.7 and gets amber.
    ctx.setFillColor(gauge > 0.85 ? kPanelRed : gauge > 0.6 ? Color::rgb255(255, 176, 0) : kPanelBlue);
    // A gauge above 1 fills the track and goes no further.
    ctx.fill(CGRect(a, 7, std::min(gauge, 1.0) * track.width(), 16));
    return Image(bmp, 2);
}

// A seven-segment read-out with its unlit segments showing faintly.
Image readout(const std::string& digits, double width) {
    Bitmap bmp(int(width * 2), 40);
    GraphicsContext ctx(bmp, 2);
    Font seg = Font::named("DSEG7Classic-Bold", 14).value_or(Font::monospacedDigitSystem(14, Font::Weight::bold));
    // Digits become 8, which lights all seven segments, while spaces, colons and points are kept
    // so that both strings line up: "12:47" gives "88:88".
    std::string ghost(digits.size(), '8');
    for (size_t i = 0; i < digits.size(); ++i)
        if (digits[i] == ' ' || digits[i] == ':' || digits[i] == '.') ghost[i] = digits[i];
    ctx.setFillColor(Color::rgb255(9, 9, 10));
    ctx.fill(Path::roundedRect(CGRect(0, 0, width, 20), 2));
    // The faint segments go down before the shadow is set. In the opposite order they would glow
    // as well, and they would lie over the lit digits.
    ctx.draw(AttributedString(ghost, {seg, kPanelRed.withAlpha(0.13), 1.5}), {6, 2});
    ctx.setShadow({0, 0}, 8, kPanelRed.withAlpha(0.6));
    ctx.draw(AttributedString(digits, {seg, kPanelRed, 1.5}), {6, 2});
    return Image(bmp, 2);
}

std::shared_ptr<Layer> imageLayer(const Image& img, CGRect frame) {
    auto l = Layer::make();
    l->setFrame(frame);
    l->contents = img;
    // Passing on the image's own scale shows a 2× bitmap at its size in points: the header's 400 ×
    // 60 pixels fill a 200 × 30 frame exactly, and centring never stretches them.
    l->contentsScale = img.scale();
    l->contentsGravity = ContentsGravity::center;
    return l;
}

std::shared_ptr<Layer> buildPanel(double w, double h) {
    auto root = Layer::make();
    root->name = "panel";
    root->setFrame(CGRect(0, 0, w, h));
    root->backgroundColor = kGround;

    // Masked band: a tone filling the gap around one "window", which is cut out.
    auto band = ShapeLayer::make();
    band->name = "band";
    band->setFrame(CGRect(0, 0, w, h));
    band->path = Path::rect(CGRect(330, 60, 250, 200));
    band->fillColor = kSalmon.blendedOr(0.6, kGround);
    auto cut = ShapeLayer::make();
    cut->fillRule = FillRule::evenOdd;
    // Under the even-odd rule the rounded rectangle lies inside two outlines and so counts as
    // outside. The mask is open there, and the band shows only around it, as a border 16 wide on
    // each side (330 to 346 on the left).
    Path mask = Path::rect(CGRect(0, 0, w, h));
    mask.addRoundedRect(CGRect(346, 76, 218, 168), 20);
    cut->path = mask;
    band->setMask(cut);
    root->addSublayer(band);

    auto head = ShapeLayer::make();
    head->name = "elbow";
    head->path = elbow(16, 16, 84, 300, 14, 60);
    head->fillColor = kOrange;
    root->addSublayer(head);

    const std::pair<const char*, Color> rows[] = {{"01 TERM", kLavender}, {"02 AGENTS", kPanelBlue}, {"03 MAIL", kSalmon}};
    // The head elbow ends at 16 + 60 = 76, so starting at 80 leaves a gap of 4. Blocks 44 high at
    // steps of 48 keep the same gap.
    double top = 16 + 64;
    for (const auto& [name, colour] : rows) {
        CGRect block(16, top, 84, 44);
        root->addSublayer(sheen(block, colour));
        root->addSublayer(label(name, CGRect(block.minX() + 4, block.maxY() - 20, 74, 16), 12, Color::black(), 0.96,
                                TextAlignment::right));
        top += 48;
    }
    // This filler takes up the rest of the rail. After three rows top is 224, and with h = 340 the
    // height is 48, so it ends at 272, 4 above the foot at 276. The panel must be taller than 292
    // for the filler to have a height.
    root->addSublayer(sheen(CGRect(16, top, 84, h - 16 - top - 52), kOrange.blendedOr(0.3, kGround)));
    auto foot = ShapeLayer::make();
    // The foot is the head's shape mirrored in place. Translating first and then flipping maps y
    // to 2(h - 64) + 48 - y; with h = 340 that is 600 - y, which swaps 276 and 324 and puts the
    // arm at the bottom.
    Path footPath = elbow(16, h - 64, 84, 300, 14, 48).transformed(
        AffineTransform::translation(0, -(2 * (h - 64) + 48)).concatenating(AffineTransform::scale(1, -1)));
    foot->path = footPath;
    foot->fillColor = kLavender;
    root->addSublayer(foot);

    root->addSublayer(imageLayer(header(200, 0.7), CGRect(110, 36, 200, 30)));
    root->addSublayer(pill("Ghostty", CGRect(120, 90, 100, 26), kOrange, true));
    root->addSublayer(pill("Layout dwindle tall", CGRect(120, 130, 100, 26), kPanelBlue, false));
    root->addSublayer(imageLayer(readout("12:47", 80), CGRect(120, 176, 80, 20)));

    auto glow = Layer::make();
    glow->setFrame(CGRect(240, 176, 60, 20));
    glow->backgroundColor = kPanelRed;
    glow->cornerRadius = 6;
    glow->shadowColor = kPanelRed;
    glow->shadowOpacity = 0.55;
    glow->shadowRadius = 6;
    glow->shadowOffset = {0, 0};
    root->addSublayer(glow);

    double x = 120;
    for (const char* name : {"mic.fill", "gearshape", "bubble.left.fill", "magnifyingglass", "exclamationmark.triangle"}) {
        // A symbol that can't be made is left out, but x still advances, so the others keep their
        // places.
        if (auto img = SystemSymbols::image(name, 22, kText)) root->addSublayer(imageLayer(*img, CGRect(x, 214, 22, 22)));
        x += 32;
    }
    root->addSublayer(imageLayer(placeholderAppIcon("Ghostty", 48), CGRect(230, 250, 48, 48)));
    return root;
}

}  // namespace

TEST(ConsolePanelExample, RendersAConsoleLikePanelToPNG) {
    test::MediaClock clock;
    auto panel = buildPanel(600, 340);
    // The size is in points and the last argument is the scale, so the bitmap is 1200 × 680
    // pixels.
    Bitmap bmp = renderLayerTree(*panel, clock.now(), {600, 340}, 2);
    std::string dir = std::string(VORN_BINARY_DIR) + "/graphics-example";
    std::filesystem::create_directories(dir);
    auto written = bmp.writePNG(dir + "/console-panel.png");
    ASSERT_TRUE(written) << written.error();
    auto back = Image::load(dir + "/console-panel.png");
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->bitmap().width(), 1200);

    // Probes are given in the panel's points and turned into pixels of the 2× bitmap.
    auto px = [&](double x, double y) { return bmp.pixel(int(x * 2), int(y * 2)); };
    EXPECT_EQ(px(20, 60).hex(), kOrange.hex());    // the elbow's bar
    EXPECT_EQ(px(17, 17).hex(), kGround.hex());    // outside its outer curve
    EXPECT_EQ(px(200, 20).hex(), kOrange.hex());   // its arm
    EXPECT_EQ(px(450, 160).hex(), kGround.hex());  // the window cut out of the band
    // The blended tone need not fall on an 8-bit step, so it is compared with a tolerance instead
    // of by hex.
    EXPECT_NEAR(px(335, 160).red, kSalmon.blendedOr(0.6, kGround).red, 0.01);
    // The probe at y = 93 is inside the body but just above the label box, which starts at 94, so
    // no glyph can cover it.
    EXPECT_EQ(px(150, 93).hex(), kOrange.hex());   // the lit pill's body
}
