// The console's top bar: the application-name and layout pills, the band line, the code label and
// the widget row anchored at the bar's right end, squeezed to the display's width.
#include "Platform/graphics/SystemSymbols.h"
#include "Vorn/console/ConsoleBar.h"
#include "Vorn/base/Log.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/console/BarLayout.h"

namespace vorn {

namespace {
// Widgets that are off or squeezed out are still built, parked at this x, so their text layers
// exist whether or not they are in view.
constexpr double kOffScreen = -4000;
const std::string kDash = "\u2014";

bool dashFamily() { return Theme::palette().family == ThemeFamily::dash; }

// Takes the pill's nominal colour and returns a text colour to go on it; the DASH family passes
// that choice through its own skin as well.
Color inkOn(const Color& pill) {
    Color ink = toColor(Theme::ink(toSRGB(pill)));
    return dashFamily() ? DASHSkin::ink(ink) : ink;
}
}  // namespace

// Lays the bar out from both ends: the name and layout pills from the rail rightward, the widgets
// from the right edge leftward, and the band line in what remains. The line therefore has to come
// last, when both ends are known. Each call adds new layers and removes none, so the canvas must
// be emptied before the bar is built again.
void ConsoleBar::buildBar() {
    const Geometry& g = s.g;
    const Palette& p = Theme::palette();
    double R = Theme::sideRailWidth, H = Theme::barHeight;
    // Leaves 5 above and below each pill: a bar 40 high gets pills 30 high.
    double h = H - 10, top = g.top + 5;
    BarLayout bar = BarLayout::fit(g.right - g.left, R, ConsoleWindow::widgetsOff);
    if (bar.squeezed) Log::info(bar.logLine);

    // In the DASH family the colour only decides the kind of pill: the ground colour stays flat
    // and rounded, any other becomes a gloss cap whose radius is held to 3. At a height of 30 the
    // flat pill's radius is 15.
    auto pill = [&](const CGRect& frame, const Color& colour) {
        std::shared_ptr<Layer> layer;
        if (!dashFamily() || colour == toColor(p.ground)) {
            layer = Layer::make();
            layer->setFrame(frame);
            layer->backgroundColor = colour;
            layer->cornerRadius = h / 2;
        } else {
            layer = DASHSkin::gloss(frame, std::min(h / 2, 3.0), scale_);
        }
        layer->contentsScale = scale_;
        canvasLayer().addSublayer(layer);
        return layer;
    };

    // Application name and layout.
    double appW = bar.width[BarLayout::app], layW = bar.width[BarLayout::layout];
    CGRect appFrame(g.left + R + 116, top, appW, h);
    auto appPill = pill(appFrame, toColor(Theme::accent(0)));
    // The text box is relative to the pill, while appRect below keeps the pill's place on the
    // canvas.
    s.appText = label(kDash, 17, toColor(p.ground), TextAlign::center, CGRect(12, 2, appW - 24, h - 2), appPill.get(),
                      false, false);
    s.appRect = appFrame;
    CGRect layFrame(appFrame.maxX() + 6, top, layW, h);
    auto layBlock = block(layFrame, toColor(Theme::accent(1)), 3, nullptr, false);
    s.layoutText = label("MASTER\u00B7C", 16, toColor(p.ground), TextAlign::center, CGRect(4, 3, layW - 8, h - 2),
                         layBlock.get(), false, false);
    s.layRect = layFrame;

    // The widget row, from the right edge leftward.
    double cursor = g.right;
    // Moves the shared cursor, so the order of calls is the order on screen. From a right edge of
    // 1000, a pill 30 wide lands at 970 and leaves the cursor at 964; one 100 wide then lands at
    // 864. A hidden widget leaves the cursor alone, so its neighbours close up without a gap.
    auto rightBlock = [&](bool shown, double w, const Color& colour) {
        double x = kOffScreen;
        if (shown) {
            cursor -= w;
            x = cursor;
            cursor -= 6;
        }
        return pill(CGRect(x, top, w, h), colour);
    };
    // The hit rectangle is emptied for a hidden widget, so an earlier one cannot stay behind. The
    // body is returned with the text because TEMP and MEM keep both.
    auto readout = [&](BarLayout::Item item, const Color& colour, CGRect& hit) {
        bool shown = bar.shown[item];
        double w = bar.width[item];
        auto body = rightBlock(shown, w, colour);
        auto text = TextLayer::make();
        text->attributedString = AttributedString(kDash, TextAttributes{Theme::display(15), inkOn(colour), 1.8});
        text->alignmentMode = TextAlignment::center;
        // A reading too long for its pill is cut at the end with an ellipsis.
        text->truncationMode = TextTruncation::end;
        text->contentsScale = scale_;
        text->setFrame(CGRect(6, 3, w - 12, h - 2));
        body->addSublayer(text);
        hit = shown ? body->frame() : CGRect();
        return std::make_pair(body, text);
    };
    // Unlike readout, this sets no hit rectangle; the callers that need one take it from the
    // returned body.
    auto textPill = [&](BarLayout::Item item, const Color& colour, const std::string& initial, double size, bool tracked,
                        CGRect textBox) {
        bool shown = bar.shown[item];
        auto body = rightBlock(shown, bar.width[item], colour);
        auto text = label(initial, size, inkOn(colour), TextAlign::center, textBox, body.get(), tracked, false);
        return std::make_pair(body, text);
    };

    // Placed first and always shown, so the cog holds the far right end however many widgets are
    // off.
    auto cog = rightBlock(true, BarLayout::cogWidth, toColor(Theme::accent(1)));
    s.cogRect = cog->frame();
    {
        // The cog glyph; its own drawing comes with the widgets card.
        auto glyph = Layer::make();
        // Without a symbol image the glyph stays empty, but the pill and its rectangle are still
        // there.
        if (auto image = SystemSymbols::image("gearshape", 14, inkOn(toColor(Theme::accent(1))), scale_)) glyph->contents = *image;
        glyph->contentsGravity = ContentsGravity::center;
        glyph->contentsScale = scale_;
        glyph->setFrame(CGRect(0, 0, BarLayout::cogWidth, h));
        cog->addSublayer(glyph);
    }
    double clockW = bar.width[BarLayout::clock];
    s.clockText = textPill(BarLayout::clock, toColor(p.primary), "", 17, false, CGRect(4, 2, clockW - 8, h - 2)).second;
    double sdW = bar.width[BarLayout::stardate];
    auto stardate = textPill(BarLayout::stardate, toColor(Theme::accent(0)), "", 15, true, CGRect(4, 3, sdW - 8, h - 2));
    s.stardateText = stardate.second;
    s.stardateRect = bar.shown[BarLayout::stardate] ? stardate.first->frame() : CGRect();
    double wxW = bar.width[BarLayout::weather];
    auto wx = textPill(BarLayout::weather, toColor(Theme::accent(2)), "WX " + kDash, 15, true, CGRect(4, 3, wxW - 8, h - 2));
    s.wxText = wx.second;
    s.weatherRect = bar.shown[BarLayout::weather] ? wx.first->frame() : CGRect();
    double aiW = bar.width[BarLayout::ai];
    auto ai = textPill(BarLayout::ai, toColor(Theme::accent(1)), "AI " + kDash, 15, true, CGRect(4, 3, aiW - 8, h - 2));
    s.aiText = ai.second;
    s.aiRect = bar.shown[BarLayout::ai] ? ai.first->frame() : CGRect();
    // From here leftward come TEMP, SSD, WF, MEM and CPU; swapping two of these statements swaps
    // their places on the bar.
    std::tie(s.barTEMPPill, s.barTEMP) = readout(BarLayout::temp, toColor(Theme::accent(3)), s.tempRect);
    s.barSSD = readout(BarLayout::ssd, toColor(Theme::accent(1)), s.ssdRect).second;
    s.barWF = readout(BarLayout::wf, toColor(Theme::accent(0)), s.wfRect).second;
    std::tie(s.barMEMPill, s.barMEM) = readout(BarLayout::mem, toColor(Theme::accent(2)), s.memRect);
    s.barCPU = readout(BarLayout::cpu, toColor(Theme::accent(3)), s.cpuRect).second;

    // The code label takes its room from the cursor after the widgets, so the band line stops
    // short of it too.
    if (bar.codeShown) {
        cursor -= BarLayout::codeWidth;
        label("47\u00B71701", 14, toColor(p.text.withAlpha(0.45)), TextAlign::right,
              CGRect(cursor, g.top + 8, BarLayout::codeWidth, h - 2), nullptr, true, false);
    }
    double x0 = layFrame.maxX() + 10;
    Color line = (Theme::alertActive ? toColor(p.alert) : toColor(p.band)).withAlpha(0.9);
    // Fills the gap between layout pill and cursor: with the pill ending at 500 and the cursor at
    // 700, it runs from 510 to 692. With the cursor at 512 the width would be -6, and the clamp
    // makes it 0.
    block(CGRect(x0, g.top + H * 0.5 - 2, std::max(cursor - 8 - x0, 0.0), 4), line, 2, nullptr, true);
}

}  // namespace vorn
