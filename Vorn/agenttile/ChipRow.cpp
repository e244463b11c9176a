#include "Vorn/agenttile/ChipRow.h"

#include "VornCore/agenttile/ChipFacts.h"

#include "Platform/graphics/Path.h"
#include "Vorn/agenttile/TileDrawing.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/text/HomePath.h"

#include <algorithm>

namespace vorn {
namespace {

using TileDrawing::amber;

// The funnel glyph around the button's centre x.
Path funnel(double m, double h) {
    Path p;
    p.moveTo({m - 7, 0.24 * h});
    p.lineTo({m + 7, 0.24 * h});
    p.lineTo({m + 1.6, 0.52 * h});
    p.lineTo({m + 1.6, 0.8 * h});
    p.lineTo({m - 1.6, 0.8 * h - 1.8});
    p.lineTo({m - 1.6, 0.52 * h});
    p.closeSubpath();
    return p;
}

}  // namespace

void ChipRow::draw(GraphicsContext& ctx, const CGRect&) {
    const double w = bounds().width(), h = bounds().height();
    const Palette& palette = Theme::palette();
    const SRGBColour accent1 = Theme::accent(1);

    // 1. Funnel.
    funnelRect = CGRect(w - 38, 0, 38, h);
    const SRGBColour funnelColour = filterActive ? amber : accent1;
    const CGRect capsule = funnelRect.insetBy(0.75, 0.75);
    ctx.saveGState();
    if (filterActive || filterOpen) {
        TileDrawing::fillCapsule(ctx, capsule, funnelColour);
        ctx.setFillColor(toColor(Theme::ink(funnelColour)));
    } else {
        TileDrawing::strokeCapsule(ctx, capsule, funnelColour.withAlpha(0.7), 1.5);
        ctx.setFillColor(toColor(funnelColour));
    }
    ctx.fill(funnel(funnelRect.midX(), h));
    ctx.restoreGState();
    double leftmost = funnelRect.minX();

    // 2. Background work.
    bgRect = CGRect();
    if (!bg.work.empty() || !bg.listen.empty()) {
        const bool working = !bg.work.empty();
        std::string text = working ? "BG · " + std::to_string(bg.work.size()) : "WATCH · " + std::to_string(bg.listen.size());
        if (working && !bg.listen.empty()) text += " · WATCH " + std::to_string(bg.listen.size());
        const SRGBColour fill = TileDrawing::stateColour("shell");
        const SRGBColour ink = working ? Theme::ink(fill) : palette.text.withAlpha(0.6);
        const AttributedString label = TileDrawing::label(text, Theme::display(12), ink, 1);
        const double cw = label.width() + 22;
        bgRect = CGRect(leftmost - 8 - cw, 0, cw, h);
        if (working) TileDrawing::fillCapsule(ctx, bgRect.insetBy(0.75, 0.75), fill);
        else TileDrawing::strokeCapsule(ctx, bgRect.insetBy(0.75, 0.75), palette.text.withAlpha(0.35), 1.5);
        TileDrawing::drawLine(*this, ctx, label, CGRect(bgRect.minX() + 11, 0, label.width() + 2, h));
        leftmost = bgRect.minX();
    }

    // 3. Links.
    linksRect = CGRect();
    if (!links.empty()) {
        const AttributedString label =
            TileDrawing::label("LINKS · " + std::to_string(links.size()), Theme::display(12), accent1, 1);
        const double cw = label.width() + 22;
        linksRect = CGRect(leftmost - 8 - cw, 0, cw, h);
        TileDrawing::strokeCapsule(ctx, linksRect.insetBy(0.75, 0.75), accent1, 1.5);
        TileDrawing::drawLine(*this, ctx, label, CGRect(linksRect.minX() + 11, 0, label.width() + 2, h));
        leftmost = linksRect.minX();
    }

    // 4. Pipeline, 5. the room left for the facts.
    drawPipeline(ctx, h, leftmost);
    if (pipeRect.width() > 0) leftmost = std::min(leftmost, pipeRect.minX());
    const double limit = leftmost - 8;

    // 6. Facts from the left.
    rects.clear();
    double x = 0;
    for (std::size_t i = 0; i < chips.size(); ++i) {
        const auto& [labelText, valueText] = chips[i];
        const AttributedString label = TileDrawing::label(labelText, Theme::display(11), Theme::ink(accent1), 1);
        const AttributedString value = TileDrawing::label(valueText, Font::system(11.5, Font::Weight::medium),
                                                          palette.text.withAlpha(0.85), 0);
        const double lw = label.width() + 16;
        const double room = limit - x - lw - 8;
        if (room <= 40) break;
        double vw = value.width() + 16;
        vw = i == 0 && room > 260 ? std::min(vw, 260.0) : std::min(vw, room);
        const CGRect chip(x, 0, lw + vw, h);
        ctx.saveGState();
        const Path shape = Path::roundedRect(chip, h / 2);
        ctx.setFillColor(toColor(palette.panel));
        ctx.fill(shape);
        ctx.clip(shape);
        ctx.setFillColor(toColor(accent1));
        ctx.fill(CGRect(x, 0, lw, h));
        ctx.restoreGState();
        TileDrawing::drawLine(*this, ctx, label, CGRect(x + 9, 0, lw - 9, h));
        TileDrawing::drawLine(*this, ctx, value, CGRect(x + lw + 7, 0, std::max(0.0, vw - 14), h));
        rects[labelText] = chip;
        x += chip.width() + 6;
    }

    // 7. Tool tips.
    removeAllToolTips();
    if (const auto dir = rects.find("DIR"); dir != rects.end()) addToolTip(dir->second);
}

void ChipRow::drawPipeline(GraphicsContext&, double h, double edge) {
    // The stage chips themselves arrive with the chip row's menus; until then nothing is shown.
    pipeRect = CGRect(edge, 0, 0, h);
}

std::string ChipRow::stringForToolTip(CGPoint) { return HomePath::abbreviated(cwd, home); }

std::string ChipRow::age(std::optional<Date> t, Date now) { return ChipFacts::age(t, now); }

}  // namespace vorn
