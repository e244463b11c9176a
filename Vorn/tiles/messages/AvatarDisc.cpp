/*
 * Paints a square area as a circle that holds either a picture or centred initials. The draw
 * method asks for an image first and stops once it has painted one with a real size. Otherwise it
 * fills the circle and picks an ink to suit that fill. Nothing is kept between calls, so the
 * picture is looked up again at each draw.
 */
#include "Vorn/tiles/messages/AvatarDisc.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Image.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayout.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/tiles/messages/MessagesMedia.h"
#include "VornCore/messages/ConversationRows.h"

namespace vorn {

namespace {

// The picture: the local file's, else the copy of the provider's identifier once fetched (at twice
// the disc's size, for sharp pixels).
std::shared_ptr<const Image> picture(const AvatarDisc& disc, double size) {
    // Rounding up keeps a fractional size from losing a pixel: a disc of 18.3 asks for 37 pixels,
    // not 36.
    const int pixels = static_cast<int>(std::ceil(size * 2));
    if (disc.path && !disc.path->empty())
        if (auto image = MessagesMedia::avatar(*disc.path, pixels)) return image;
    // Also reached when a local path is set but gives no image, so the identifier backs up an
    // unreadable file.
    if (!disc.bytesID) return nullptr;
    auto file = MessagesMedia::remote(*disc.bytesID, MessagesProvider::Media::Kind::image, std::nullopt,
                                      MediaRules::avatarCap, std::nullopt);
    return file ? MessagesMedia::avatar(*file, pixels) : nullptr;
}

}  // namespace

Color AvatarDisc::fill() const {
    // A colour string that does not parse falls through to the theme's colour, like a missing one.
    if (colourHex)
        if (auto rgb = ConversationRows::hexColour(*colourHex)) return Color::rgb((*rgb)[0], (*rgb)[1], (*rgb)[2], 1);
    const auto& palette = Theme::palette();
    return toColor(Theme::alertActive ? palette.alert : palette.band).withAlpha(1);
}

void AvatarDisc::draw(GraphicsContext& ctx, const CGRect& rect) const {
    const double size = rect.width();
    {
        if (const auto image = picture(*this, size)) {
            // Aspect fill, clipped to the circle.
            const CGSize is = image->size();
            // A side of zero would divide by zero below; such an image gives way to the initials.
            if (is.width > 0 && is.height > 0) {
                // The larger ratio covers the whole circle: a 200 by 100 image in a disc of 40
                // scales by 0.4 to 80 by 40, losing 20 at each side.
                const double scale = std::max(size / is.width, size / is.height);
                const double w = is.width * scale, h = is.height * scale;
                // The saved state is restored after the picture so that the circular clip does not
                // cut off later drawing.
                ctx.saveGState();
                ctx.clip(Path::ellipse(rect));
                ctx.draw(*image, CGRect(rect.midX() - w / 2, rect.midY() - h / 2, w, h));
                ctx.restoreGState();
                return;
            }
        }
    }
    const Color background = fill();
    ctx.setFillColor(background);
    ctx.fill(Path::ellipse(rect));
    TextLayout::Options centred;
    centred.alignment = TextAlignment::center;
    centred.width = size;
    const SRGBColour ink = Theme::ink(toSRGB(background));
    // A box half the disc's height, set one unit below centre: for size 40 it runs from 11 to 31
    // under the top edge, with its middle at 21.
    const CGRect label(rect.minX(), rect.minY() + size - (size - size * 0.5) * 0.5 + 1 - size * 0.5, size, size * 0.5);
    TextLayout layout(AttributedString(initials, TextAttributes(Font::system(size * 0.38, Font::Weight::bold), toColor(ink))),
                      centred);
    layout.draw(ctx.cairo(), CGPoint(label.minX(), label.midY() - layout.size().height / 2));
}

}  // namespace vorn
