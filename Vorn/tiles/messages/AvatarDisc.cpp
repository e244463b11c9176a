#include "Vorn/tiles/messages/AvatarDisc.h"

#include <algorithm>
#include <map>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Image.h"
#include "Platform/graphics/Path.h"
#include "Platform/graphics/TextLayout.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/messages/ConversationRows.h"

namespace vorn {

namespace {

// Decoded pictures by path, so a list redraw does not decode every avatar again. Failures are
// remembered too: a file that does not decode shows initials until it changes name.
const std::optional<Image>& picture(const std::string& path) {
    static std::map<std::string, std::optional<Image>> cache;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    if (cache.size() > 256) cache.clear();
    auto loaded = Image::load(path);
    return cache[path] = loaded ? std::optional<Image>(std::move(*loaded)) : std::nullopt;
}

}  // namespace

Color AvatarDisc::fill() const {
    if (colourHex)
        if (auto rgb = ConversationRows::hexColour(*colourHex)) return Color::rgb((*rgb)[0], (*rgb)[1], (*rgb)[2], 1);
    const auto& palette = Theme::palette();
    return toColor(Theme::alertActive ? palette.alert : palette.band).withAlpha(1);
}

void AvatarDisc::draw(GraphicsContext& ctx, const CGRect& rect) const {
    const double size = rect.width();
    if (path && !path->empty()) {
        if (const auto& image = picture(*path)) {
            // Aspect fill, clipped to the circle.
            const CGSize is = image->size();
            if (is.width > 0 && is.height > 0) {
                const double scale = std::max(size / is.width, size / is.height);
                const double w = is.width * scale, h = is.height * scale;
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
    const CGRect label(rect.minX(), rect.minY() + size - (size - size * 0.5) * 0.5 + 1 - size * 0.5, size, size * 0.5);
    TextLayout layout(AttributedString(initials, TextAttributes(Font::system(size * 0.38, Font::Weight::bold), toColor(ink))),
                      centred);
    layout.draw(ctx.cairo(), CGPoint(label.minX(), label.midY() - layout.size().height / 2));
}

}  // namespace vorn
