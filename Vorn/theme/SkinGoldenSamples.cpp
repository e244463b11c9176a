/*
 * Lays out a one-row strip of name, path and two pills in the current skin. The pills are placed
 * from the right edge first, then the name takes what it needs of the rest and the path gets the
 * remainder.
 */
#include "Vorn/theme/SkinGoldenSamples.h"

#include <algorithm>

#include "Platform/graphics/GraphicsContext.h"
#include "Vorn/theme/DOVARHeader.h"
#include "Vorn/theme/Skin.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

namespace vorn {

void ChromeStripSample::place() {
    const auto& palette = Theme::palette();
    // Everything is built anew on each call, so without this a second call would stack a second
    // set of layers on the first.
    layer()->removeAllSublayers();
    layer()->backgroundColor = toColor(palette.ground);
    double width = bounds().width();
    double height = bounds().height();

    CGRect sizePill(width - 10 - 64, (height - 20) / 2, 64, 20);
    CGRect kindPill(sizePill.minX() - 8 - 96, sizePill.minY(), 96, 20);
    Skin::current().pill(*this, kindLabel, kindPill, toColor(Theme::accent(0)), false);
    Skin::current().pill(*this, sizeLabel, sizePill, toColor(palette.primary), false);

    auto title = DOVARHeader::title(name);
    CGSize titleSize = title.size();
    // At a width of 400 the kind pill starts at 222, which caps the name at 184. A name 100 wide
    // puts the path at 126 with 84 points left; a name at the cap leaves it none.
    double nameWidth = std::min(titleSize.width, std::max(0.0, kindPill.minX() - 24 - 14));
    auto nameLayer = TextLayer::make();
    nameLayer->contentsScale = contentsScale();
    nameLayer->setFrame(CGRect(14, (height - titleSize.height) / 2, nameWidth, titleSize.height));
    nameLayer->truncationMode = TextTruncation::end;
    nameLayer->attributedString = title;
    layer()->addSublayer(nameLayer);

    auto info = DOVARHeader::info(path);
    CGSize infoSize = info.size();
    double pathX = 14 + nameWidth + 12;
    auto pathLayer = TextLayer::make();
    pathLayer->contentsScale = contentsScale();
    pathLayer->setFrame(CGRect(pathX, (height - infoSize.height) / 2, std::max(0.0, kindPill.minX() - 12 - pathX),
                             infoSize.height));
    pathLayer->truncationMode = TextTruncation::end;
    pathLayer->attributedString = info;
    layer()->addSublayer(pathLayer);
}

}  // namespace vorn
