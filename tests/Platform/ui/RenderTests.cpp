/*
 * Renders windows into bitmaps and reads single pixels back to check what was drawn and where.
 * Views, layers and text fields are set up in a window, the window is rendered at a chosen scale,
 * and pixels are compared with a tolerance or counted as ink. Rendering also draws the views that
 * need it, so the draw counts and needsDisplay are checked after it. The last test goes through a
 * PNG file of the whole display, which is loaded and drawn into a bitmap again before its pixels
 * are read.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Image.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/TextsDriverCommand.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowRenderer.h"
#include "tests/Platform/ui/UiFixture.h"
#include "tests/support/TestSupport.h"

namespace vorn::test {
namespace {

// A view that marks its own y = 0 edge, so that a pixel shows which way up its coordinates ran,
// and counts how often it was asked to draw.
class Painted : public View {
public:
    Painted(CGRect frame, bool flipped) : View(frame), flipped_(flipped) {}
    bool isFlipped() const override { return flipped_; }
    void draw(GraphicsContext& ctx, const CGRect&) override {
        draws++;
        // A bar along the view's own y = 0 edge: the top when flipped, the bottom otherwise.
        ctx.setFillColor(Color::rgb(0, 0, 1));
        ctx.fill(CGRect(0, 0, bounds().width(), 5));
    }
    int draws = 0;

private:
    bool flipped_;
};

// Each channel may be off by less than 0.05, which leaves room for rounding in the drawing but
// still tells the colours in these tests apart.
bool near(const Color& c, const Color& want) {
    return std::abs(c.red - want.red) < 0.05 && std::abs(c.green - want.green) < 0.05 && std::abs(c.blue - want.blue) < 0.05 &&
           std::abs(c.alpha - want.alpha) < 0.05;
}

// How many pixels of a window on white carry ink.
int inked(Window& w) {
    Bitmap b = w.render(1);
    // Only red is looked at, which is enough for dark or grey text on white. Anything below 0.9
    // counts, so faint placeholder text is included.
    int dark = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.pixel(x, y).red < 0.9) dark++;
    return dark;
}

using RenderTest = UiTest;

TEST_F(RenderTest, RenderedWindowShowsLayersAndDrawingsAtTheirPlaces) {
    Window w(CGRect(0, 0, 100, 80), WindowStyle::borderless);
    w.backgroundColor = Color::white();
    auto content = std::make_shared<Painted>(CGRect(), true);
    w.setContentView(content);
    // The parent is flipped, so the box covers y 20 to 30 from the top whatever its own
    // orientation; the sample at (25, 25) lies inside it.
    auto box = std::make_shared<View>(CGRect(10, 20, 30, 10));  // unflipped child of a flipped view
    box->setWantsLayer(true);
    box->layer()->backgroundColor = Color::rgb(1, 0, 0);
    content->addSubview(box);
    auto dot = Layer::make();  // a sublayer added by hand, in top-down layer coordinates
    dot->setFrame(CGRect(60, 60, 10, 10));
    dot->backgroundColor = Color::rgb(0, 1, 0);
    content->layer()->addSublayer(dot);
    // In this view y = 0 is the lower edge. It covers 0 to 40 in the window, so its bar lands at
    // 35 to 40: blue at 38, still white at 10.
    auto bottomBar = std::make_shared<Painted>(CGRect(50, 0, 40, 40), false);
    content->addSubview(bottomBar);
    EXPECT_TRUE(content->needsDisplay());

    // Two pixels per point: 100 by 80 points give 200 by 160 pixels, and each sample position
    // below is doubled in the same way.
    Bitmap b = w.render(2);
    ASSERT_EQ(b.width(), 200);
    ASSERT_EQ(b.height(), 160);
    EXPECT_TRUE(near(b.pixel(2 * 25, 2 * 25), Color::rgb(1, 0, 0)));   // the box
    EXPECT_TRUE(near(b.pixel(2 * 5, 2 * 2), Color::rgb(0, 0, 1)));     // content's bar at its top
    EXPECT_TRUE(near(b.pixel(2 * 65, 2 * 65), Color::rgb(0, 1, 0)));   // the hand-made layer
    EXPECT_TRUE(near(b.pixel(2 * 70, 2 * 38), Color::rgb(0, 0, 1)));   // unflipped bar at its bottom
    EXPECT_TRUE(near(b.pixel(2 * 70, 2 * 10), Color::white()));
    // One render both drew the content and cleared its mark, so it was drawn exactly once.
    EXPECT_FALSE(content->needsDisplay());
    EXPECT_EQ(content->draws, 1);
}

TEST_F(RenderTest, HiddenViewsTransparentWindowsAndWindowAlpha) {
    Window w(CGRect(0, 0, 40, 40), WindowStyle::borderless);
    // With no background colour and no opacity, what is left in the bitmap comes from the subview
    // alone.
    w.backgroundColor = std::nullopt;
    w.isOpaque = false;
    auto v = std::make_shared<View>(CGRect(0, 0, 40, 40));
    v->layer()->backgroundColor = Color::rgb(1, 0, 0);
    w.contentView()->addSubview(v);
    // The window's alpha multiplies what it holds: the opaque red view comes out at 0.5. Once that
    // view is hidden, nothing is left and the alpha falls to 0.
    w.setAlphaValue(0.5);
    Bitmap b = w.render(1);
    EXPECT_NEAR(b.pixel(20, 20).alpha, 0.5, 0.02);
    v->setHidden(true);
    EXPECT_NEAR(w.render(1).pixel(20, 20).alpha, 0, 0.01);
}

TEST_F(RenderTest, TextFieldsShowTheirTextOrPlaceholder) {
    Window w(CGRect(0, 0, 200, 30), WindowStyle::borderless);
    auto field = std::make_shared<TextField>(CGRect(0, 0, 200, 30));
    field->placeholderString = "Find a window or tab";
    field->drawsBackground = false;
    field->isBordered = false;
    w.backgroundColor = Color::white();
    w.contentView()->addSubview(field);
    // Counted before a value is set, since text replaces the placeholder.
    int placeholder = inked(w);
    field->setStringValue("WWWWWWWWWWWW");
    int text = inked(w);
    EXPECT_GT(placeholder, 0);  // the placeholder is faint but drawn
    EXPECT_GT(text, placeholder);
}

// An empty field shows its placeholder while it is being edited too (its editor draws only the text
// and the caret), and the driver's texts read that placeholder; typed text takes its place.
TEST_F(RenderTest, AnEmptyFieldShowsItsPlaceholderWhileBeingEdited) {
    // Supplies a plain text view as the field's editor, so the placeholder seen during editing has
    // to come from the field's side.
    struct EditorCell : TextFieldCell {
        std::shared_ptr<TextView> fieldEditor(TextField&) override { return std::make_shared<TextView>(); }
    };
    Window w(CGRect(0, 0, 300, 30), WindowStyle::titled);
    w.backgroundColor = Color::white();
    auto field = std::make_shared<TextField>(CGRect(0, 0, 300, 30));
    field->cell = std::make_shared<EditorCell>();
    field->placeholderString = "CLEARED \u00b7 \u2191 BRINGS IT BACK";
    field->drawsBackground = false;
    field->isBordered = false;
    w.contentView()->addSubview(field);
    w.makeKeyAndOrderFront();
    // Asks the driver command for the texts of the first window and marks those reported as
    // placeholders, so that a placeholder and typed text with the same words would compare as
    // different.
    auto reads = [&] {
        std::vector<std::string> texts;
        const nlohmann::json answer = TextsDriverCommand::run(nlohmann::json::object()).value_or(nlohmann::json());
        for (const auto& t : answer["windows"][0]["texts"])
            texts.push_back(t["text"].get<std::string>() + (t.value("placeholder", false) ? " (placeholder)" : ""));
        return texts;
    };
    // The ink of the field before editing is the baseline; while it is edited the caret may add to
    // it, so the later check allows more but not less.
    const int idle = inked(w);
    ASSERT_GT(idle, 0);
    EXPECT_EQ(reads(), (std::vector<std::string>{"CLEARED \u00b7 \u2191 BRINGS IT BACK (placeholder)"}));

    ASSERT_TRUE(w.makeFirstResponder(field.get()));
    EXPECT_GE(inked(w), idle) << "the placeholder shows while the field is edited";
    EXPECT_EQ(reads(), (std::vector<std::string>{"CLEARED \u00b7 \u2191 BRINGS IT BACK (placeholder)"}));

    // The keys go through the application's event handling one at a time, as typing would, rather
    // than being set on the field.
    for (const char* c : {"h", "i"}) app().sendEvent(Event::key(0, c));
    EXPECT_EQ(field->stringValue(), "hi");
    EXPECT_EQ(field->shownPlaceholder(), "");
    EXPECT_EQ(reads(), (std::vector<std::string>{"hi"}));
}

TEST_F(RenderTest, DisplayShowsForeignWindowsAndOwnLayerTreesInServerOrder) {
    TempDir dir;
    server->addForeignWindow(777, "Safari", "Start Page", CGRect(100, 100, 600, 400));
    // This window covers 400 to 600 by 300 to 400 on the desk, wholly inside the foreign one. At
    // (500, 350) both are present and the front one must win; (300, 300) belongs to the foreign
    // window only, and (1500, 900) to neither.
    Window own(appKitRectFromDesk(CGRect(400, 300, 200, 100), 1080), WindowStyle::borderless);
    own.backgroundColor = Color::rgb(1, 0, 0);
    own.orderFront();
    std::string path = dir / "display.png";
    auto result = WindowRenderer::renderDisplay(1, path, 1);
    ASSERT_TRUE(result) << result.error();
    auto image = Image::load(path);
    ASSERT_TRUE(image) << image.error();
    // Decode through the graphics layer: draw the image into a bitmap and read pixels.
    Bitmap b(1920, 1080);
    {
        // The scope ends the context before any pixel is read. At scale 1 the bitmap's pixels
        // match desk points.
        GraphicsContext ctx(b, 1);
        ctx.draw(*image, CGRect(0, 0, 1920, 1080));
    }
    EXPECT_TRUE(near(b.pixel(500, 350), Color::rgb(1, 0, 0)));          // own window in front
    EXPECT_TRUE(near(b.pixel(300, 300), Color::rgb(0.93, 0.93, 0.94)));  // Safari's body
    EXPECT_TRUE(near(b.pixel(1500, 900), Color::rgb(0.16, 0.20, 0.27)));  // the desktop
    // There is no display 9 here, so the call reports failure.
    EXPECT_FALSE(WindowRenderer::renderDisplay(9, dir / "none.png", 1));
    // The window alone.
    ASSERT_TRUE(WindowRenderer::writeWindowPNG(own, dir / "own.png", 1));
    EXPECT_TRUE(std::filesystem::exists(dir / "own.png"));
}

}  // namespace
}  // namespace vorn::test
