/*
 * Paints the command pop-up and turns pointer positions into rows and picks. Drawing and hit
 * testing rest on the same arithmetic: rowRect places a row and rowAt inverts it, so a change to
 * one needs the same change in the other. The pointer handlers write `sel`, draw reads it for the
 * highlight, and a click leaves through `onPick`.
 */
#include "Vorn/agenttile/SlashMenu.h"

#include <cmath>

#include "Platform/ui/Cursor.h"

#include "Vorn/agenttile/TileDrawing.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

#include <algorithm>

namespace vorn {
namespace {

// The width of this label also decides where the description starts, so draw and descriptionRect
// must both take it from here. The colour does not affect the width.
AttributedString nameLabel(const SlashCommand& c, const SRGBColour& colour) {
    return TileDrawing::label("/" + c.name, Theme::display(14), colour, 0.8);
}

}  // namespace

CGRect SlashMenu::rowRect(std::size_t i) const {
    return CGRect(4, rowHeight * static_cast<double>(i) + rowTop, bounds().width() - 8, rowHeight);
}

CGRect SlashMenu::descriptionRect(std::size_t i) const {
    const CGRect row = rowRect(i);
    const SlashCommand& c = items[i];
    // Short names share one column so their descriptions line up: a name 100 points wide gives
    // max(112, 150) and a column of 160, while one of 170 pushes its own column to 192.
    const double column = 10 + std::max(nameLabel(c, SRGBColour::white()).width() + 12, 150.0);
    // Rows with a picker keep 90 points free on the right for the badge.
    const double right = row.maxX() - (c.picker ? 90 : 10);
    const double width = right - (row.minX() + column);
    // With 30 points or less left the width becomes zero, which draw takes as no description at
    // all.
    if (width <= 30) return CGRect(row.minX() + column, row.midY() - 8, 0, 16);
    return CGRect(row.minX() + column, row.midY() - 8, width, 16);
}

void SlashMenu::draw(GraphicsContext& ctx, const CGRect&) {
    const Palette& palette = Theme::palette();
    const SRGBColour accent1 = Theme::accent(1);
    TileDrawing::fillRounded(ctx, bounds(), 10, palette.panel.withAlpha(0.97));
    ctx.saveGState();
    ctx.setStrokeColor(toColor(accent1.withAlpha(0.6)));
    ctx.setLineWidth(1.5);
    ctx.stroke(Path::roundedRect(bounds(), 10));
    ctx.restoreGState();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SlashCommand& c = items[i];
        const CGRect row = rowRect(i);
        const bool selected = static_cast<int>(i) == sel;
        if (selected) TileDrawing::fillRounded(ctx, row, 8, accent1);
        const SRGBColour ink = selected ? Theme::ink(accent1) : palette.text;
        const AttributedString name = nameLabel(c, ink);
        TileDrawing::drawLine(*this, ctx, name, CGRect(row.minX() + 10, row.minY(), row.width() - 10, row.height()));
        if (c.picker) {
            const AttributedString badge =
                TileDrawing::label("↗ TERMINAL", Theme::display(10), selected ? ink : TileDrawing::amber, 0.8);
            TileDrawing::drawLine(*this, ctx, badge, CGRect(row.minX(), row.minY(), row.width() - 10, row.height()),
                                  TextAlignment::right);
        }
        const CGRect box = descriptionRect(i);
        if (box.width() <= 0) continue;
        const std::string text = (c.argumentHint ? *c.argumentHint + "  " : std::string()) + c.description;
        TileDrawing::drawLine(*this, ctx, TileDrawing::label(text, Font::system(12), ink.withAlpha(0.75), 0), box);
    }
}

std::optional<std::size_t> SlashMenu::rowAt(double y) const {
    // Truncation goes towards zero, so y = 0 gives -0.15 and then row 0, and y = 30 gives row 1.
    // The negated test below also turns away a NaN.
    const double row = std::trunc((y - rowTop) / rowHeight);
    if (!(row >= 0) || row >= static_cast<double>(items.size())) return std::nullopt;
    return static_cast<std::size_t>(row);
}

void SlashMenu::mouseMoved(const Event& e) {
    const auto row = rowAt(convertFromWindow(e.locationInWindow).y);
    if (!row || static_cast<int>(*row) == sel) return;
    sel = static_cast<int>(*row);
    setNeedsDisplay();
    Cursor::pointingHand().set();
}

void SlashMenu::mouseDown(const Event& e) {
    const auto row = rowAt(convertFromWindow(e.locationInWindow).y);
    if (!row) return;
    sel = static_cast<int>(*row);
    setNeedsDisplay();
    // The handler receives a reference into `items`, good only while that list is left unchanged.
    if (onPick) onPick(items[*row]);
}

}  // namespace vorn
