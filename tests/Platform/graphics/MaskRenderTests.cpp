#include <gtest/gtest.h>

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "MediaClock.h"
#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/LayerRenderer.h"
#include "Platform/graphics/ShapeLayer.h"

using namespace vorn;

namespace {

constexpr CGSize kMaskCanvas{160, 120};
constexpr double kMaskScale = 2;

std::shared_ptr<Layer> maskTestBox(CGRect frame, Color c, double radius = 0) {
    auto l = Layer::make();
    l->setFrame(frame);
    l->backgroundColor = c;
    l->cornerRadius = radius;
    return l;
}

// A container over `area` holding overlapping, partly clear children (one reaching past it), so
// that the masked picture has every alpha and the layers' overlaps in it.
std::shared_ptr<Layer> overlappingContent(CGRect area) {
    auto container = Layer::make();
    container->setFrame(area);
    container->backgroundColor = Color::rgb(0.1, 0.2, 0.6, 0.35);
    const double w = area.width(), h = area.height();
    container->addSublayer(maskTestBox(CGRect(0.05 * w, 0.1 * h, 0.5 * w, 0.6 * h), Color::rgb(0.9, 0.1, 0.1, 0.8), 6));
    container->addSublayer(maskTestBox(CGRect(0.3 * w, 0.3 * h, 0.5 * w, 0.5 * h), Color::rgb(0.1, 0.8, 0.2, 0.5)));
    container->addSublayer(maskTestBox(CGRect(0.6 * w, -0.1 * h, 0.55 * w, 0.45 * h), Color::rgb(0.2, 0.3, 0.9, 0.7), 10));
    for (int i = 0; i < 8; ++i)
        container->addSublayer(maskTestBox(CGRect(0.1 * w * i + 3, 0.85 * h, 0.08 * w, 0.1 * h), Color::hsb(i / 8.0, 0.7, 0.9, 0.9)));
    return container;
}

// A white root with a stripe across it, so that what the masked layer lets through lands on more
// than one colour.
std::shared_ptr<Layer> maskTestRoot() {
    auto root = maskTestBox(CGRect(0, 0, kMaskCanvas.width, kMaskCanvas.height), Color::white());
    root->addSublayer(maskTestBox(CGRect(0, 50, kMaskCanvas.width, 20), Color::rgb(0.9, 0.6, 0.1)));
    return root;
}

// The rails' mask: a rectangle with rounded holes, filled even-odd.
Path rectangleWithHoles(CGRect area) {
    Path p = Path::rect(area);
    p.addRoundedRect(CGRect(area.minX() + 10, area.minY() + 8, 50, 40), 10);
    p.addRoundedRect(CGRect(area.minX() + 75, area.minY() + 20, 55, 60), 14);
    p.addEllipse(CGRect(area.minX() + 20, area.minY() + 60, 30, 25));
    return p;
}

struct MaskScene {
    std::shared_ptr<Layer> root;
    std::shared_ptr<ShapeLayer> mask;
};

// A scene of a masked layer; `configure` shapes the mask, the host and its content.
MaskScene maskedScene(const std::function<void(Layer& root, Layer& host, ShapeLayer& mask)>& configure) {
    MaskScene s{maskTestRoot(), ShapeLayer::make()};
    auto host = overlappingContent(CGRect(10, 10, 140, 100));
    s.mask->path = rectangleWithHoles(CGRect(0, 0, 140, 100));
    s.mask->fillRule = FillRule::evenOdd;
    s.mask->setFrame(CGRect(0, 0, 140, 100));
    host->setMask(s.mask);
    s.root->addSublayer(host);
    configure(*s.root, *host, *s.mask);
    return s;
}

// The picture of `root` whole, or of the part `part` (in points) alone, as a window repainting
// where it changed draws it.
Bitmap renderMaskScene(Layer& root, double time, const CGRect* part) {
    if (!part) return renderLayerTree(root, time, kMaskCanvas, kMaskScale);
    Bitmap bmp(int(part->width() * kMaskScale), int(part->height() * kMaskScale));
    bmp.fill(Color::clear());
    GraphicsContext ctx(bmp, kMaskScale);
    ctx.translateBy(-part->minX(), -part->minY());
    drawLayerTree(ctx, root, time);
    return bmp;
}

// The first pixel where two pictures differ by more than `rounding` steps of a premultiplied channel,
// with how many do; empty when none does.
std::string maskPicturesDiffer(const Bitmap& a, const Bitmap& b, int rounding) {
    if (a.width() != b.width() || a.height() != b.height()) return "sizes differ";
    cairo_surface_flush(a.surface());
    cairo_surface_flush(b.surface());
    const unsigned char* pa = cairo_image_surface_get_data(a.surface());
    const unsigned char* pb = cairo_image_surface_get_data(b.surface());
    const int sa = cairo_image_surface_get_stride(a.surface()), sb = cairo_image_surface_get_stride(b.surface());
    std::string first;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x)
            if (std::abs(int(pa[y * sa + x]) - int(pb[y * sb + x])) > rounding) {
                if (differing++ == 0)
                    first = std::to_string(x / 4) + "," + std::to_string(y) + " " + a.pixel(x / 4, y).hex() + " vs " + b.pixel(x / 4, y).hex();
                x |= 3;  // one count a pixel
            }
    return differing ? first + " (" + std::to_string(differing) + " pixels)" : "";
}

}  // namespace

// A mask that only fills its path with one colour is drawn as a clip of that path; any other mask
// as a picture of its alpha. Both must give the same picture: each scene is drawn with its plain
// mask, then with an empty sublayer added to the mask, which leaves its picture as it was but makes
// it a mask drawn as a picture. Whole and in parts (a repaint of a part of a window), they may
// differ only by a rounding: one step of a channel, two on the edges of a faded layer, where the
// picture's way rounds the masked picture and then its fading, the clip's the edge's coverage
// faded and then the picture through it.
TEST(MaskRenderTests, APlainShapeMaskDrawsAsTheMaskPictureDoes) {
    struct Case {
        const char* what;
        std::function<void(Layer& root, Layer& host, ShapeLayer& mask)> configure;
        int rounding = 1;
    } cases[] = {
        {"even-odd: a rectangle with rounded holes", [](Layer&, Layer&, ShapeLayer&) {}},
        {"winding: overlapping outlines fill as one",
         [](Layer&, Layer&, ShapeLayer& mask) {
             Path p = Path::roundedRect(CGRect(10, 10, 80, 60), 12);
             p.addRoundedRect(CGRect(50, 30, 80, 60), 20);
             p.addEllipse(CGRect(20, 20, 40, 30));  // inside the first: a hole under even-odd
             mask.path = p;
             mask.fillRule = FillRule::winding;
         }},
        {"a mask moved, scaled and turned about an anchor of its own",
         [](Layer&, Layer&, ShapeLayer& mask) {
             mask.bounds = CGRect(-10, -5, 140, 100);
             mask.anchorPoint = {0.25, 0.75};
             mask.position = {60, 70};
             mask.transform = AffineTransform::scale(0.8, 0.6).concatenating(AffineTransform::rotation(0.3));
         }},
        {"a half-clear fill colour on a faded mask",
         [](Layer&, Layer&, ShapeLayer& mask) {
             mask.fillColor = Color::rgb(0.2, 0.4, 0.6, 0.5);
             mask.opacity = 0.7;
         }},
        {"a faded layer", [](Layer&, Layer& host, ShapeLayer&) { host.opacity = 0.55; }, 2},
        {"a layer turned and scaled in a moved parent, its children through a sublayer transform",
         [](Layer& root, Layer& host, ShapeLayer&) {
             auto parent = Layer::make();
             parent->setFrame(CGRect(7.3, -4.6, 160, 120));
             host.removeFromSuperlayer();
             parent->addSublayer(host.shared_from_this());
             root.addSublayer(parent);
             host.transform = AffineTransform::rotation(-0.2).concatenating(AffineTransform::scale(0.9, 1.1));
             host.sublayerTransform = AffineTransform::translation(3.5, -2.25);
         }},
        {"a mask halfway through an animation of its place",
         [](Layer&, Layer&, ShapeLayer& mask) {
             auto slide = BasicAnimation::make("position.x");
             slide->fromValue = 10.0;
             slide->toValue = 90.0;  // halfway, 20 points left of where it rests
             slide->duration = 1;
             mask.addAnimation(slide, "slide");
         }},
    };
    // The whole, then parts: across holes' edges, inside a hole, on the mask's outer edge, beside
    // the layer, and the rectangle of one hole's corner.
    const CGRect parts[] = {CGRect(0, 0, 160, 120), CGRect(15, 14, 30, 20), CGRect(40, 40, 50, 50), CGRect(100, 50, 20, 20),
                            CGRect(145, 100, 15, 20), CGRect(0, 0, 8, 8), CGRect(84, 28, 9, 9)};
    for (const auto& c : cases) {
        test::MediaClock clock;
        const double halfway = clock.now() + 0.5;
        MaskScene plain = maskedScene(c.configure), grouped = maskedScene(c.configure);
        grouped.mask->addSublayer(Layer::make());
        for (const CGRect& r : parts) {
            const bool whole = r.width() == kMaskCanvas.width;
            const Bitmap a = renderMaskScene(*plain.root, halfway, whole ? nullptr : &r);
            const Bitmap b = renderMaskScene(*grouped.root, halfway, whole ? nullptr : &r);
            EXPECT_EQ(maskPicturesDiffer(a, b, c.rounding), "") << c.what << ", part at " << r.minX() << "," << r.minY();
        }
    }
}
