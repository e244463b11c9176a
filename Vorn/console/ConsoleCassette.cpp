// The cassette look: a lean 30-point bar and 52-point rail in the ground colour at alpha 0.62 with
// the desktop showing through, every text in the monospaced system font: the product mark, a
// nine-cell strip of digits, the application and layout names, the read-outs and the cog; down the
// rail an icon-only window list, the ridge, the comms dot and the microphone.
#include <cmath>

#include "Platform/core/RunLoop.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/console/ConsoleCassette.h"
#include "Vorn/console/ConsoleComms.h"
#include "Vorn/console/ConsoleSeam.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/console/CassetteLayout.h"
#include "VornCore/text/UnicodeText.h"

namespace vorn {

namespace {
using W = Font::Weight;

Color primary() { return toColor(Theme::palette().primary); }
Color text() { return toColor(Theme::palette().text); }
Color ground() { return toColor(Theme::palette().ground); }
bool dash() { return Theme::palette().family == ThemeFamily::dash; }

// Upper-cases the text before styling it and widens the letter spacing with the size: the third
// attribute is 5% of the point size, so 13-point text gets 0.65.
AttributedString mono(const std::string& s, double size, W weight, const Color& colour) {
    return AttributedString(UnicodeText::upper(s), TextAttributes{Font::monospacedSystem(size, weight), colour, 0.05 * size});
}

// A zero offset spreads the shadow evenly on all sides, which turns it into a halo. On a text
// layer without a background the halo follows the letters.
void glow(Layer& l, const Color& colour, double opacity, double radius) {
    l.shadowColor = colour;
    l.shadowOpacity = opacity;
    l.shadowRadius = radius;
    l.shadowOffset = CGSize{0, 0};
}
CGRect cg(const Rect& r) { return CGRect(r.x, r.y, r.w, r.h); }
}  // namespace

// Draws the bar and rail and fills the shared state s with the layers and click rectangles that
// the rest of the console works with. The ground and its rules come first so that later layers lie
// over them. The rectangles are in canvas coordinates, and several are derived from earlier ones,
// so the order of the blocks matters. cassetteStrip and cassetteRows rely on stripRect and
// commsSlot being set here.
void ConsoleCassette::buildCassette() {
    const Geometry& g = s.g;
    // A 16-point text frame in the 30-point bar leaves 7 points above and 7 below.
    double textY = g.top + 7;
    Layer& canvas = canvasLayer();
    // A bar text: font, size and colour also as layer properties, so a plain string written later keeps them.
    auto barText = [&](const std::string& value, const CGRect& frame, double size, W weight, const Color& colour,
                       TextAlignment align) {
        auto layer = TextLayer::make();
        layer->font = Font::monospacedSystem(size, weight);
        layer->fontSize = size;
        layer->foregroundColor = colour;
        layer->attributedString = mono(value, size, weight, colour);
        layer->isWrapped = false;
        layer->truncationMode = TextTruncation::end;
        layer->alignmentMode = align;
        layer->contentsScale = scale_;
        layer->setFrame(frame);
        canvas.addSublayer(layer);
        return layer;
    };

    // Bar and rail form one path and meet at top + 30 without overlapping, so the translucent
    // ground has the same density at the corner. This local name hides the file's ground()
    // function for the rest of the method.
    Path ground;
    ground.addRect(CGRect(g.left, g.top, g.right - g.left, 30));
    ground.addRect(CGRect(g.left, g.top + 30, 52, g.bottom - g.top - 30));
    fill(ground, vorn::toColor(Theme::palette().ground).withAlpha(0.62), false, std::nullopt)->name = "ground";
    // Both rules lie inside the ground, on the bar's last point and the rail's last column. That
    // leaves 51 of the rail's 52 points for the window rows.
    rule(CGRect(g.left, g.top + 29, g.right - g.left, 1));
    rule(CGRect(g.left + 51, g.top + 30, 1, g.bottom - g.top - 30));

    auto mark = barText("VORN", CGRect(g.left, textY, 52, 16), 13, W::bold, primary(), TextAlignment::center);
    glow(*mark, primary(), 0.85, 5);
    // The 198-point width gives nine cells of 22 points each. The strip ends at left + 258, so the
    // application name starts 16 points further, at left + 274.
    s.stripRect = CGRect(g.left + 60, g.top + 2, 198, 28);
    s.listRect = CGRect(g.left, g.top + 30, 52, g.bottom - g.top - 30);

    double x = s.stripRect.maxX() + 16;
    double width = CassetteLayout::appWidth(x, g.right);
    s.appText = barText("\u2014", CGRect(x, textY, width, 16), 13, W::semibold, primary(), TextAlignment::left);
    glow(*s.appText, primary(), 0.85, 4);
    // The click area extends 4 points past the text on both sides. The layout name does the same
    // below: 110 points of text give a 118-point area.
    s.appRect = CGRect(x - 4, g.top, width + 8, 30);
    double x2 = x + width + 12;
    s.layoutText = barText("MASTER\u00B7C", CGRect(x2, textY + 1, 110, 16), 11, W::medium, text().withAlpha(0.6),
                           TextAlignment::left);
    s.layRect = CGRect(x2 - 4, g.top, 118, 30);

    // The 18-point symbol ends 10 points before the right edge. Its 30-point square click area
    // starts 6 points earlier, so both share the centre line at right - 19.
    double cx = g.right - 28;
    symbol("gearshape", CGRect(cx, textY - 2, 18, 20), primary());
    s.cogRect = CGRect(cx - 6, g.top, 30, 30);

    // Points at the slots in the shared state, so one loop can fill all the read-outs. A null hit
    // means that the read-out has no click area, as with the clock.
    struct Field {
        std::shared_ptr<TextLayer>* layer;
        CGRect* hit;
    };
    // The keys must cover those that CassetteLayout::readouts returns: the lookup below uses at(),
    // which throws on an unknown key.
    std::map<std::string, Field> fields{{"time", {&s.clockText, nullptr}},   {"mem", {&s.barMEM, &s.memRect}},
                                        {"cpu", {&s.barCPU, &s.cpuRect}},     {"temp", {&s.barTEMP, &s.tempRect}},
                                        {"ssd", {&s.barSSD, &s.ssdRect}},     {"wf", {&s.barWF, &s.wfRect}},
                                        {"weather", {&s.wxText, &s.weatherRect}}, {"ai", {&s.aiText, &s.aiRect}}};
    for (const auto& r : CassetteLayout::readouts(cx - 14, g.top, ConsoleWindow::widgetsOff)) {
        Field& f = fields.at(r.key);
        // A read-out that is switched off still gets a text layer, but one that is not added to
        // the canvas, so its slot is not null. Its click area is emptied, or the area of an
        // earlier build would stay in force.
        if (!r.shown) {
            *f.layer = TextLayer::make();
            if (f.hit) *f.hit = CGRect();
            continue;
        }
        bool clock = r.key == "time";
        Color colour = clock ? primary() : text();
        *f.layer = barText("\u2014", cg(r.frame), clock ? 14 : 12, W::medium, colour, TextAlignment::right);
        glow(**f.layer, colour, 0.85, clock ? 5 : 2);
        if (f.hit && r.hit) *f.hit = cg(*r.hit);
    }
    // These slots are filled with layers that stay off the canvas, because the cassette look draws
    // neither pills nor a stardate. The empty rectangle leaves nothing to click.
    s.barMEMPill = Layer::make();
    s.barTEMPPill = Layer::make();
    s.stardateText = TextLayer::make();
    s.stardateRect = CGRect();

    // The microphone of an earlier build has to leave its parent before the slot is overwritten,
    // since afterwards this pointer no longer leads to it and the old glyph could stay on screen.
    if (s.micGlyph) {
        s.micGlyph->removeFromSuperlayer();
        s.micGlyph->contents.reset();
    }
    // Glyph, click area and comms dot are all centred on the 52-point rail: 15 + 11, 9 + 17 and 22
    // + 4 each give 26.
    s.micGlyph = symbol("mic.fill", CGRect(g.left + 15, g.bottom - 34, 22, 20), primary());
    s.micRect = CGRect(g.left + 9, g.bottom - 38, 34, 28);

    s.commsDot = Layer::make();
    s.commsDot->setFrame(CGRect(g.left + 22, g.bottom - 50, 8, 8));
    s.commsDot->cornerRadius = 4;
    glow(*s.commsDot, primary(), 0.9, 4);
    s.commsDot->contentsScale = scale_;
    canvas.addSublayer(s.commsDot);
    s.commsText = TextLayer::make();
    // Must be set before paintComms, which copies it into commsRect while the lamp is shown. Its
    // top edge also limits how far down cassetteRows may place windows.
    s.commsSlot = CGRect(g.left, g.bottom - 56, 52, 18);
    console_.comms().paintComms();

    s.hoverLayer = Layer::make();
    s.hoverLayer->backgroundColor = primary().withAlpha(0.08);
    s.hoverLayer->borderWidth = 1;
    s.hoverLayer->borderColor = primary().withAlpha(0.5);
    glow(*s.hoverLayer, primary(), 0.45, 5);
    // The highlight starts invisible, and its z position of 50 puts it above sibling layers left
    // at the default of 0, even those added later. The key is cleared because the new layer marks
    // nothing yet.
    s.hoverLayer->opacity = 0;
    s.hoverLayer->zPosition = 50;
    s.hoverLayer->contentsScale = scale_;
    canvas.addSublayer(s.hoverLayer);
    s.hoverKey.clear();

    console_.startClock();
}

// Adds nine cells to the canvas and to s.stripLayers without removing earlier ones, so a caller
// that redraws must clear those first. Cells and the attention set count from 0, while the digits
// shown run from 1 to 9. For the digit's colour, lit wins over attention, and attention over
// occupied.
void ConsoleCassette::cassetteStrip(int current, const std::set<int>& occupied, const std::set<int>& attention) {
    CGRect strip = s.stripRect;
    double w = strip.width() / 9, h = strip.height();
    for (int e = 0; e < 9; ++e) {
        auto mark = CassetteLayout::cell(e, current, occupied, s.dragTargetCell);
        auto cell = Layer::make();
        // With a 28-point strip the cell is 22 points high. The underline and the dot are placed
        // at h - 6, just below the cell's own frame, so a border encloses the digit but not its
        // mark.
        cell->setFrame(CGRect(strip.minX() + w * e, strip.minY(), w, h - 6));
        cell->contentsScale = scale_;
        // A workspace whose window asks for the user shows its digit in the attention colour.
        Color digit = mark.lit                 ? primary()
                      : attention.contains(e) ? attentionColour()
                      : mark.occupied         ? text().withAlpha(0.85)
                                              : text().withAlpha(0.25);
        double size = mark.bold ? 13 : 12;
        auto number = TextLayer::make();
        number->attributedString = mono(std::to_string(e + 1), size, mark.bold ? W::bold : W::medium, digit);
        number->isWrapped = false;
        number->alignmentMode = TextAlignment::center;
        number->contentsScale = scale_;
        // With h = 28 this gives y = 4, one point below the exact middle of the 22-point cell.
        number->setFrame(CGRect(0, (h - 6 - 16) / 2 + 1, w, 16));
        if (mark.lit) glow(*number, primary(), 1, 5);
        cell->addSublayer(number);
        if (mark.underline) {
            auto line = Layer::make();
            line->setFrame(CGRect(5, h - 6, w - 10, 2));
            line->backgroundColor = primary();
            glow(*line, primary(), 1, 4);
            cell->addSublayer(line);
        } else if (mark.dot) {
            auto dot = Layer::make();
            dot->setFrame(CGRect(w / 2 - 1.5, h - 6, 3, 3));
            dot->cornerRadius = 1.5;
            dot->backgroundColor = text().withAlpha(0.85);
            cell->addSublayer(dot);
        }
        if (mark.border) {
            cell->borderWidth = 1;
            cell->borderColor = primary();
            cell->cornerRadius = 2;
        }
        canvasLayer().addSublayer(cell);
        s.stripLayers.push_back(cell);
    }
}

// Rebuilds the rail below the bar: it drops the navigation layers and the seam's state, draws the
// planned rows, then gives the ridge the space left over. Layers and hit areas of the list are
// only appended here, so earlier entries in listLayers, rowHits and pinHits must already be gone
// when it is called.
void ConsoleCassette::cassetteRows(const std::vector<WindowItem>& items) {
    for (auto& l : s.navLayers) l->removeFromSuperlayer();
    s.navLayers.clear();
    s.navRects.clear();
    console_.seam().stopSpectrum();
    s.seamGapRange.reset();
    s.seamColours.reset();
    s.seamIsElbowPair = false;

    const Geometry& g = s.g;
    // The slot starts at bottom - 56, so rows and ridge have to end by bottom - 64. buildCassette
    // must have run before, since it sets the slot.
    double limit = s.commsSlot.minY() - 8;
    std::vector<bool> floating;
    // One flag per window in the order of items, because the plan's row indices are used to look
    // up items again.
    for (const auto& item : items) floating.push_back(item.floating);
    auto plan = CassetteLayout::rows(floating, g.top, limit);
    Layer& canvas = canvasLayer();
    // A flat fill: the DASH gloss in the DASH family unless it is the ground colour.
    auto flat = [&](const CGRect& frame, const Color& colour, double radius) -> std::shared_ptr<Layer> {
        // The gloss is not given the colour, so a focused row's tint gives way to it in the DASH
        // family. The alpha test keeps clear rows plain; without it every unfocused row would be
        // glossed too.
        if (dash() && colour != ground() && colour.alpha > 0) return DASHSkin::gloss(frame, radius, scale_);
        auto l = Layer::make();
        l->setFrame(frame);
        l->backgroundColor = colour;
        l->cornerRadius = radius;
        l->contentsScale = scale_;
        return l;
    };
    if (plan.separator) {
        auto sep = flat(CGRect(g.left + 12, *plan.separator, 27, 1), text().withAlpha(0.25), 0);
        canvas.addSublayer(sep);
        s.listLayers.push_back(sep);
    }
    // Only planned rows are drawn, and a window the plan leaves out gets no hit area either.
    for (const auto& [index, y] : plan.rows) {
        const WindowItem& item = items[index];
        auto row = flat(CGRect(g.left, y, 51, 42), item.focused ? primary().withAlpha(0.1) : Color::clear(), 0);
        canvas.addSublayer(row);
        // A row that is both armed for a trade and the drag target gets the primary border, as the
        // drag target decides the colour.
        if (s.tradeArmed == item.id || s.dragTargetRow == item.id) {
            row->borderWidth = 1.5;
            row->borderColor = s.dragTargetRow == item.id ? primary() : toColor(Theme::accent(1));
        }
        Color ink = item.focused ? primary() : text();
        if (item.focused) {
            auto marker = flat(CGRect(0, 4, 2, 34), primary(), 1);
            glow(*marker, primary(), 1, 4);
            row->addSublayer(marker);
        }
        auto box = Layer::make();
        // Centres the 26-point box in the 51 by 42 row: 12.5 + 13 is 25.5, and 8 points remain
        // above and below.
        box->setFrame(CGRect(12.5, 8, 26, 26));
        box->opacity = item.focused ? 1 : item.floating ? 0.35 : 0.6;
        if (item.focused) glow(*box, primary(), 0.9, 5);
        if (auto icon = phosphorIcon(item.bundleID, primary())) {
            box->contents = *icon;
            box->contentsGravity = ContentsGravity::resizeAspect;
        } else {
            auto initials = TextLayer::make();
            initials->attributedString = mono(std::string(UnicodeText::characterPrefix(item.name, 2)), 12, W::bold, ink);
            initials->isWrapped = false;
            initials->alignmentMode = TextAlignment::center;
            initials->contentsScale = scale_;
            // The frame is 6 points wider than the box on both sides, so two wide letters have
            // more room while staying centred on it.
            initials->setFrame(CGRect(-6, 5, 38, 16));
            box->addSublayer(initials);
        }
        box->contentsScale = scale_;
        row->addSublayer(box);
        // Only windows that are not floating get a pin. The diamond is drawn in row coordinates
        // around (43.5, 7.5), reaching 3.5 points each way.
        if (!item.floating) {
            Path diamond;
            diamond.moveTo({43.5, 4});
            diamond.lineTo({47, 7.5});
            diamond.lineTo({43.5, 11});
            diamond.lineTo({40, 7.5});
            diamond.closeSubpath();
            auto pin = ShapeLayer::make();
            pin->path = diamond;
            pin->lineWidth = 1.2;
            pin->fillColor = item.pinned ? primary() : Color::clear();
            pin->strokeColor = item.pinned ? primary() : text().withAlpha(0.35);
            if (item.pinned) glow(*pin, primary(), 0.9, 3);
            pin->contentsScale = scale_;
            row->addSublayer(pin);
            // The 7-point square encloses the diamond, in canvas coordinates. It lies inside the
            // row's own hit area, so pins have to be tested before rows to tell the two apart.
            s.pinHits.emplace_back(CGRect(g.left + 40, y + 4, 7, 7), item);
        }
        s.listLayers.push_back(row);
        s.rowHits.emplace_back(CGRect(g.left, y, 51, 42), item);
    }
    // The ridge starts 14 points below the last planned position and ends 10 points above the
    // limit.
    console_.seam().layoutRidge(CGRect(g.left + 3, plan.end + 14, 43, limit - plan.end - 24));
}

}  // namespace vorn
