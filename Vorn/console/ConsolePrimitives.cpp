// The console's layer-making operations: fills, sheens, blocks, labels, rules, symbols, the colour
// of occupied workspace cells and the two icon renderings. They hide the theme families from their
// callers: in the DASH family flat fills become the DASH gloss and dark inks the DASH amber.
#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "Platform/desk/NSRunningApplication.h"
#include "Platform/desk/NSWorkspace.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/SystemSymbols.h"
#include "Vorn/console/ConsoleWindow.h"
#include "Vorn/theme/DASHSkin.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "VornCore/console/IconPixels.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/theme/LabelFit.h"

namespace vorn {

namespace {
// Makes the layers the console's regions are built from and reads the current palette on each
// call, so a layer keeps the look it was made with until it is rebuilt. Fills, blocks, labels and
// rules attach themselves to the canvas, or to a given parent where the method takes one, and
// those that pulse also join pulseLayers. Icons take a separate path: the workspace supplies an
// image, its pixels are unpacked to RGBA bytes, IconPixels reworks them, and the packed result is
// cached.
bool dash() { return Theme::palette().family == ThemeFamily::dash; }
Color ground() { return toColor(Theme::palette().ground); }
Color bandColour() {
    const Palette& p = Theme::palette();
    return toColor(Theme::alertActive ? p.alert : p.band);
}

// A glow: a layer shadow of the colour with zero offset.
void glow(Layer& layer, const Color& colour) {
    layer.shadowColor = colour;
    layer.shadowOpacity = 0.8;
    layer.shadowRadius = 3;
    layer.shadowOffset = CGSize{0, 0};
}

TextAlignment alignment(ConsoleWindow::TextAlign a) {
    switch (a) {
        case ConsoleWindow::TextAlign::right: return TextAlignment::right;
        case ConsoleWindow::TextAlign::center: return TextAlignment::center;
        // Whatever is neither right nor center falls back to left.
        default: return TextAlignment::left;
    }
}

// Bitmap pixels (cairo's native-endian premultiplied ARGB) to and from RGBA bytes.
std::vector<uint8_t> rgbaOf(const Bitmap& bitmap) {
    // An empty vector is the failure signal, and both callers test for it.
    std::vector<uint8_t> out;
    cairo_surface_t* s = bitmap.surface();
    if (!s) return out;
    // Cairo asks for a flush before its pixels are read directly, so that pending drawing has
    // reached memory.
    cairo_surface_flush(s);
    int w = bitmap.width(), h = bitmap.height(), stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    if (!data) return out;
    out.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v;
            // Reading a whole 32-bit word makes the shifts below independent of byte order:
            // 0x80402010 gives red 0x40, green 0x20, blue 0x10 and alpha 0x80. Source rows are
            // stride bytes apart while the output is packed tight. Colours stay premultiplied.
            std::memcpy(&v, data + y * stride + x * 4, 4);
            size_t i = (static_cast<size_t>(y) * w + x) * 4;
            out[i] = (v >> 16) & 0xff;
            out[i + 1] = (v >> 8) & 0xff;
            out[i + 2] = v & 0xff;
            out[i + 3] = (v >> 24) & 0xff;
        }
    return out;
}

std::optional<Image> imageOf(const std::vector<uint8_t>& rgba, int side) {
    Bitmap out(side, side);
    cairo_surface_t* s = out.surface();
    // A buffer that is too short is refused before any pixel is read: a side of 64 needs 16384
    // bytes. Extra bytes are ignored.
    if (!s || rgba.size() < static_cast<size_t>(side) * side * 4) return std::nullopt;
    cairo_surface_flush(s);
    int stride = cairo_image_surface_get_stride(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    if (!data) return std::nullopt;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            size_t i = (static_cast<size_t>(y) * side + x) * 4;
            uint32_t v = (uint32_t(rgba[i + 3]) << 24) | (uint32_t(rgba[i]) << 16) | (uint32_t(rgba[i + 1]) << 8) | rgba[i + 2];
            std::memcpy(data + y * stride + x * 4, &v, 4);
        }
    // Cairo must be told that the pixels changed behind its back, or it may go on using what it
    // held before.
    cairo_surface_mark_dirty(s);
    return Image(out, 1);
}
}  // namespace

std::shared_ptr<Layer> ConsoleWindow::fill(const Path& path, const Color& colour, bool pulses, std::optional<double> sheenTo) {
    auto shape = ShapeLayer::make();
    shape->path = path;
    shape->fillColor = colour;
    shape->contentsScale = scale_;
    std::shared_ptr<Layer> shown = shape;
    if (dash()) {
        CGRect box = path.pathBoundingBox();
        // A path with no area gives the gloss nothing to cover. The bare shape is returned without
        // being attached or added to pulseLayers. Written as !(x > 0), the test also catches NaN.
        if (!(box.width() > 0) || !(box.height() > 0)) return shape;
        auto gloss = DASHSkin::gloss(box, 0, scale_);
        gloss->borderWidth = 0;
        // The shape becomes the mask of a gloss framed at the path's box, and a mask uses its
        // host's coordinates, so the path moves to start at zero. Only the mask's opacity counts,
        // hence plain black.
        shape->path = path.transformed(AffineTransform::translation(-box.minX(), -box.minY()));
        shape->fillColor = Color::black();
        gloss->setMask(shape);
        shown = gloss;
    } else if (sheenTo) {
        shown = sheen(shape, colour, *sheenTo);
    }
    canvasLayer().addSublayer(shown);
    if (pulses) pulseLayers.push_back(shown);
    return shown;
}

std::shared_ptr<Layer> ConsoleWindow::sheen(const std::shared_ptr<ShapeLayer>& shape, const Color& colour, double joinX) {
    // Without a path or a width there is nothing to run a gradient across, so the flat shape goes
    // back to fill, which attaches it as it is.
    if (!shape->path) return shape;
    CGRect box = shape->path->pathBoundingBox();
    if (!(box.width() > 0)) return shape;
    auto gradient = GradientLayer::make();
    gradient->setFrame(box);
    gradient->colors = {colour.blendedOr(0.12, Color::white()), colour};
    gradient->startPoint = {0, 0.5};
    // Turns joinX from canvas coordinates into a fraction of the box: a box starting at 10 and 200
    // wide with joinX 110 gives 0.5. The lower bound of 0.05 keeps the gradient from shrinking to
    // no length when joinX is at or left of the box.
    gradient->endPoint = {std::clamp((joinX - box.minX()) / box.width(), 0.05, 1.0), 0.5};
    gradient->contentsScale = scale_;
    shape->path = shape->path->transformed(AffineTransform::translation(-box.minX(), -box.minY()));
    shape->fillColor = Color::black();
    gradient->setMask(shape);
    return gradient;
}

std::shared_ptr<Layer> ConsoleWindow::block(const CGRect& rect, const Color& colour, double radius, Layer* on, bool pulses) {
    std::shared_ptr<Layer> layer;
    // Ground colour stays flat in the DASH family too, so pieces meant to look like background do
    // not turn glossy. The match is exact: ground with another alpha counts as a different colour.
    if (!dash() || colour == ground()) {
        layer = Layer::make();
        layer->setFrame(rect);
        layer->backgroundColor = colour;
        layer->cornerRadius = radius;
    } else {
        // The gloss takes no colour from the caller, and its corners stop at 3: a radius of 5
        // becomes 3, a radius of 0 stays square.
        layer = DASHSkin::gloss(rect, std::min(radius, 3.0), scale_);
    }
    layer->contentsScale = scale_;
    (on ? *on : canvasLayer()).addSublayer(layer);
    if (pulses) pulseLayers.push_back(layer);
    return layer;
}

std::shared_ptr<TextLayer> ConsoleWindow::label(const std::string& text, double size, const Color& colour, TextAlign align,
                                                const CGRect& in, Layer* on, bool tracking, bool pulses, bool onLit) {
    auto layer = TextLayer::make();
    layer->isWrapped = false;
    // Callers writing on a lit surface pass onLit to keep their own colour in the DASH family.
    Color ink = dash() && !onLit ? DASHSkin::ink(colour) : colour;
    Font font = Theme::display(size);
    std::string upper = UnicodeText::upper(text);
    if (tracking) {
        // Letter spacing grows with the size, 1.2 points at size 10. The fit is measured with the
        // same attributes, so the spacing counts towards the width. A rect without width skips the
        // fitting and keeps the whole text.
        TextAttributes attributes{font, ink, 0.12 * size};
        auto measure = [&](const std::string& candidate) { return AttributedString(candidate, attributes).width(); };
        std::string shown = in.width() > 0 ? LabelFit::ellipsis(upper, in.width(), measure) : upper;
        layer->attributedString = AttributedString(shown, attributes);
    } else {
        layer->font = font;
        layer->fontSize = size;
        layer->foregroundColor = ink;
        layer->string = upper;
    }
    layer->alignmentMode = alignment(align);
    layer->truncationMode = TextTruncation::end;
    layer->contentsScale = scale_;
    layer->setFrame(in);
    (on ? *on : canvasLayer()).addSublayer(layer);
    if (pulses) pulseLayers.push_back(layer);
    return layer;
}

void ConsoleWindow::rule(const CGRect& rect) {
    Color tone = bandColour();
    Color colour = tone.withAlpha(0.7);
    std::shared_ptr<Layer> layer;
    if (!dash() || colour == ground()) {
        layer = Layer::make();
        layer->setFrame(rect);
        layer->backgroundColor = colour;
    } else {
        layer = DASHSkin::gloss(rect, 0, scale_);
    }
    layer->contentsScale = scale_;
    // The glow uses the full band tone, although the line itself is drawn at 0.7 alpha.
    glow(*layer, tone);
    canvasLayer().addSublayer(layer);
    // Rules pulse without being asked, unlike fills, blocks and labels, where the caller decides.
    pulseLayers.push_back(layer);
}

std::shared_ptr<Layer> ConsoleWindow::symbol(const std::string& name, const CGRect& rect, const Color& colour) {
    auto layer = Layer::make();
    // The stand-in symbols have one weight; they are drawn in the one colour at 12 points.
    if (auto image = SystemSymbols::image(name, 12, colour, scale_)) layer->contents = *image;
    layer->contentsGravity = ContentsGravity::center;
    layer->setFrame(rect);
    layer->contentsScale = scale_;
    glow(*layer, colour);
    canvasLayer().addSublayer(layer);
    return layer;
}

// A fixed amber outside the palette, so a request for attention looks the same in each theme.
Color ConsoleWindow::attentionColour() { return Color::rgb255(255, 176, 0); }

Color ConsoleWindow::occupiedFill() {
    SRGBColour primary = Theme::palette().primary;
    auto distance = [&primary](const SRGBColour& c) {
        double dr = c.r - primary.r, dg = c.g - primary.g, db = c.b - primary.b;
        return dr * dr + dg * dg + db * db;
    };
    // Picks the accent farthest from the primary colour, so occupied cells stand apart from the
    // current one. Squared distance is enough for ranking. With primary (1, 0.6, 0), accent (0.9,
    // 0.6, 0) scores 0.01 and (0.2, 0.4, 1) scores 1.68, so the second wins. On a tie the lower
    // index stays.
    SRGBColour best = Theme::accent(0);
    double bestDistance = distance(best);
    for (int i = 1; i < 4; ++i) {
        SRGBColour c = Theme::accent(i);
        if (double d = distance(c); d > bestDistance) {
            best = c;
            bestDistance = d;
        }
    }
    return toColor(best);
}

std::optional<Image> ConsoleWindow::appIcon(const std::optional<std::string>& bundleID) {
    if (!bundleID || bundleID->empty()) return std::nullopt;
    if (auto hit = s.iconCache.find(*bundleID); hit != s.iconCache.end()) return hit->second;
    std::optional<Image> mask;
    if (auto url = NSWorkspace::shared().urlForApplication(*bundleID)) {
        Image icon = NSWorkspace::shared().iconForFile(*url);
        if (icon.isValid()) mask = glyphMask(icon.scaled(CGSize{128, 128}, 2));
    }
    // A failed lookup is stored as well, so an app without an icon is not searched for on each
    // repaint. The key needs no colour because callers tint the mask themselves.
    s.iconCache[*bundleID] = mask;
    return mask;
}

std::optional<Image> ConsoleWindow::glyphMask(const std::optional<Image>& icon) {
    if (!icon || !icon->isValid()) return std::nullopt;
    // Drawn at scale 1, so that one point is one pixel and the buffer has the maskSide rows and
    // columns imageOf expects.
    Image drawn = icon->scaled(CGSize{double(IconPixels::maskSide), double(IconPixels::maskSide)}, 1);
    auto rgba = rgbaOf(drawn.bitmap());
    if (rgba.empty()) return std::nullopt;
    return imageOf(IconPixels::glyphMask(rgba), IconPixels::maskSide);
}

std::map<std::string, std::optional<Image>>& ConsoleWindow::phosphorCache() {
    // One cache for the whole process, shared by all consoles, unlike the icon cache in s.
    static std::map<std::string, std::optional<Image>> cache;
    return cache;
}

std::optional<Image> ConsoleWindow::phosphorIcon(const std::optional<std::string>& bundleID, const Color& lit) {
    if (!bundleID || bundleID->empty()) return std::nullopt;
    auto url = NSWorkspace::shared().urlForApplication(*bundleID);
    if (!url) return std::nullopt;
    // The lit colour is part of the key because it is baked into the pixels. The app is looked up
    // before the cache, so one that can no longer be found yields nothing even if its image is
    // cached. Failures are not stored and are tried again on the next call.
    std::string key = IconPixels::phosphorKey(*bundleID, lit.red, lit.green, lit.blue);
    auto& cache = phosphorCache();
    if (auto hit = cache.find(key); hit != cache.end()) return hit->second;
    Image icon = NSWorkspace::shared().iconForFile(*url);
    if (!icon.isValid()) return std::nullopt;
    Image drawn = icon.scaled(CGSize{64, 64}, 2);
    auto rgba = rgbaOf(drawn.bitmap());
    if (rgba.empty()) return std::nullopt;
    IconPixels::phosphor(rgba, lit.red, lit.green, lit.blue);
    // The buffer is read as rows of phosphorSide pixels, so that constant must equal the pixel
    // width drawn above, or the rows would slide out of line.
    auto image = imageOf(rgba, IconPixels::phosphorSide);
    if (!image) return std::nullopt;
    cache[key] = image;
    return image;
}

}  // namespace vorn
