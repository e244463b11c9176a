/*
 * Draws a square icon: a rounded tile with the first letter or digit of a name on it. The two
 * public functions choose the background, ink and fallback size; tileIcon does the shared drawing
 * and calls their fill with the tile's clip already in place.
 */
#include "Platform/graphics/PlaceholderIcon.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Platform/graphics/GraphicsContext.h"

namespace vorn {

namespace {

// Wrapping 32-bit arithmetic is part of the hash. Unsigned bytes keep UTF-8 values above 127 from
// sign-extending, so a name keeps its hue across platforms.
uint32_t fnv1a(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// The first letter or digit of the name, upper-cased; "?" when there is none.
std::string initialOf(const std::string& name) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(name);
    // Steps by code point, so a letter stored as a surrogate pair stays whole.
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        UChar32 c = u.char32At(i);
        if (u_isalnum(c)) {
            std::string out;
            icu::UnicodeString(u_toupper(c)).toUTF8String(out);
            return out;
        }
    }
    return "?";
}

// A rounded tile filled by `fill`, with the name's initial centred on it in `ink`.
Image tileIcon(const std::string& appName, double pointSize, double scale, double defaultSize,
               const std::function<void(GraphicsContext&, const CGRect&)>& fill, const Color& ink) {
    // The negated test lets NaN take the fallback too.
    if (!(pointSize > 0) || !std::isfinite(pointSize)) pointSize = defaultSize;
    if (!(scale > 0) || !std::isfinite(scale)) scale = 2;
    int px = std::max(1, static_cast<int>(std::lround(pointSize * scale)));
    Bitmap bmp(px, px);
    GraphicsContext ctx(bmp, scale);
    double s = pointSize;
    // At 100 points the tile runs from 6 to 94, with a corner radius of 19.8.
    CGRect tile(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
    Path shape = Path::roundedRect(tile, tile.width() * 0.225);
    ctx.saveGState();
    ctx.clip(shape);
    fill(ctx, tile);
    ctx.restoreGState();
    Font font = Font::system(s * 0.5, Font::Weight::bold);
    AttributedString letter(initialOf(appName), {font, ink, 0});
    CGSize ls = letter.size();
    ctx.draw(letter, {tile.midX() - ls.width / 2, tile.midY() - ls.height / 2});
    return Image(bmp, scale);
}

}  // namespace

Image placeholderAppIcon(const std::string& appName, double pointSize, double scale) {
    double hue = (fnv1a(appName) % 360) / 360.0;
    auto gradient = [hue](GraphicsContext& ctx, const CGRect& tile) {
        ctx.drawLinearGradient({{Color::hsb(hue, 0.55, 0.85), Color::hsb(hue, 0.7, 0.55)}, {}}, {0, tile.minY()},
                               {0, tile.maxY()});
    };
    return tileIcon(appName, pointSize, scale, 64, gradient, Color::white());
}

Image letterAppIcon(const std::string& appName, const Color& plate, double pointSize, double scale) {
    Color solid = plate;
    // The plate is painted opaque whatever alpha came in. Its luma then picks the ink: black above
    // 0.6, otherwise white.
    solid.alpha = 1;
    auto flat = [solid](GraphicsContext& ctx, const CGRect& tile) {
        ctx.setFillColor(solid);
        ctx.fill(Path::rect(tile));
    };
    return tileIcon(appName, pointSize, scale, 128, flat, solid.luma() > 0.6 ? Color::black() : Color::white());
}

}  // namespace vorn
