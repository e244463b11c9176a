#include "Vorn/theme/SkinGoldenSamples.h"

#include <algorithm>

#include "Platform/graphics/GraphicsContext.h"
#include "Vorn/theme/DOVARHeader.h"
#include "Vorn/theme/Skin.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

void TermFrameSample::draw(GraphicsContext& context) const {
    const auto& palette = Theme::palette();
    Rect bounds(0, 0, frame.width(), frame.height());
    context.setFillColor(toColor(palette.panel));
    context.fill(bounds);

    double width = bounds.width();
    Skin::current().header(context, bounds, title, ctx, ctxFraction, Rect(width - 36, 7, 26, 16));

    // The status line: the light, then crew, state, memory and command.
    double baseline = bounds.height() - 22;
    if (light) {
        context.setFillColor(toColor(state == "working" ? Theme::accent(0) : palette.band));
        context.fill(Path::ellipse(Rect(14, baseline + 3, 8, 8)));
    }
    std::string status = crew + "  ·  " + state + "  ·  " + ram + "  ·  " + command;
    context.draw(AttributedString(status, TextAttributes{Font::monospacedSystem(11, Font::Weight::medium),
                                                         toColor(palette.text.withAlpha(0.7)), 0}),
                 {30, baseline});

    auto [borderWidth, borderColour] = Skin::current().focusBorder();
    context.setStrokeColor(borderColour.withAlpha(0.5));
    context.setLineWidth(borderWidth / 2);
    context.stroke(bounds.insetBy(borderWidth / 4, borderWidth / 4));
}

void ChromeStripSample::place() {
    const auto& palette = Theme::palette();
    layer()->removeAllSublayers();
    layer()->backgroundColor = toColor(palette.ground);
    double width = bounds().width();
    double height = bounds().height();

    Rect sizePill(width - 10 - 64, (height - 20) / 2, 64, 20);
    Rect kindPill(sizePill.minX() - 8 - 96, sizePill.minY(), 96, 20);
    Skin::current().pill(*this, kindLabel, kindPill, toColor(Theme::accent(0)), false);
    Skin::current().pill(*this, sizeLabel, sizePill, toColor(palette.primary), false);

    auto title = DOVARHeader::title(name);
    Size titleSize = title.size();
    double nameWidth = std::min(titleSize.width, std::max(0.0, kindPill.minX() - 24 - 14));
    auto nameLayer = TextLayer::make();
    nameLayer->contentsScale = contentsScale();
    nameLayer->setFrame(Rect(14, (height - titleSize.height) / 2, nameWidth, titleSize.height));
    nameLayer->truncationMode = TextTruncation::end;
    nameLayer->attributedString = title;
    layer()->addSublayer(nameLayer);

    auto info = DOVARHeader::info(path);
    Size infoSize = info.size();
    double pathX = 14 + nameWidth + 12;
    auto pathLayer = TextLayer::make();
    pathLayer->contentsScale = contentsScale();
    pathLayer->setFrame(Rect(pathX, (height - infoSize.height) / 2, std::max(0.0, kindPill.minX() - 12 - pathX),
                             infoSize.height));
    pathLayer->truncationMode = TextTruncation::end;
    pathLayer->attributedString = info;
    layer()->addSublayer(pathLayer);
}

}  // namespace vorn
