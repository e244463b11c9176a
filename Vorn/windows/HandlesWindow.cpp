/*
 * Draws one display's resize bars, drop outline and focus ring as three shape layers under one
 * root layer. render() turns a layout result into bar records and builds the path from those same
 * records, so bar() answers from the list behind the drawing. setDropTarget() and setFocusRing()
 * each work on their own layer, apart from render(). Colours are read from the theme at the moment
 * of each call, so a theme change shows once the call is made again.
 */
#include "Vorn/windows/HandlesWindow.h"

#include "Platform/graphics/Layer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/Transaction.h"
#include "Vorn/theme/Skin.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"
#include "Vorn/windows/HandlesView.h"
#include "Vorn/windows/FrameConversion.h"

namespace vorn {

namespace {

constexpr char kTitle[] = "VORN\u00B7HANDLES";
// The bars are a barely visible tint over the gaps: they mark where a drag can start.
constexpr double kBarAlpha = 0.015;
constexpr double kDropLineWidth = 5;
constexpr double kDropCorner = 20;
constexpr double kFocusLineWidth = 2;
constexpr double kCassetteFocusWidth = 1.5;
constexpr double kCassetteGlow = 0.9;
constexpr double kFocusGlowRadius = 6;

// Resetting the fill leaves a stroke alone, so what lies inside the outline stays visible. The z
// values put the drop outline (20) above the focus ring (10), whatever order the layers are added
// in.
std::shared_ptr<ShapeLayer> outlineLayer(double lineWidth, double scale, double z) {
    auto l = ShapeLayer::make();
    l->fillColor.reset();
    l->lineWidth = lineWidth;
    l->contentsScale = scale;
    l->zPosition = z;
    return l;
}

}  // namespace

HandlesWindow::HandlesWindow(const NSScreen& screen, CGPoint origin, std::string display)
    : OverlayWindow(screen, origin, WindowLevel::normal,
                    View::make<HandlesView>(CGRect(0, 0, screen.frame.width(), screen.frame.height()))),
      display_(std::move(display)),
      barsLayer_(ShapeLayer::make()),
      dropLayer_(outlineLayer(kDropLineWidth, screen.backingScaleFactor, 20)),
      focusLayer_(outlineLayer(kFocusLineWidth, screen.backingScaleFactor, 10)) {
    setTitle(kTitle);
    barsLayer_->strokeColor.reset();
    barsLayer_->contentsScale = screen.backingScaleFactor;
    // Nothing has focus yet: the ring stays hidden until setFocusRing() gets a rectangle.
    focusLayer_->hidden = true;
    auto& root = *canvas()->layer();
    root.addSublayer(barsLayer_);
    root.addSublayer(dropLayer_);
    root.addSublayer(focusLayer_);
    pulseLayers = {barsLayer_};
}

void HandlesWindow::render(const Arrangement& arrangement, Gaps gaps, bool visible, bool animated) {
    const Palette& palette = Theme::palette();
    barsLayer_->fillColor = toColor(Theme::alertActive ? palette.alert : palette.band).withAlpha(kBarAlpha);
    // The records are replaced before the path is built from them. The inner gap goes into the
    // bars' geometry and is also the corner radius of each bar.
    bars_ = HandleBar::fromArrangement(arrangement, gaps.inner, display_);
    Path path;
    for (const Bar& b : bars_) path.addRoundedRect(FrameConversion::cgRect(b.rect), gaps.inner);
    setPath(*barsLayer_, path, animated);
    barsLayer_->hidden = !visible;
}

std::optional<HandlesWindow::Bar> HandlesWindow::bar(Point point) const { return HandleBar::hit(bars_, point); }

void HandlesWindow::setDropTarget(std::optional<Rect> rect) {
    Transaction::Scope quiet(true);
    if (!rect) {
        dropLayer_->hidden = true;
        dropLayer_->path.reset();
        return;
    }
    dropLayer_->strokeColor = toColor(Theme::palette().primary);
    // The stroke is centred on its path: 5 points wide on a path 1 point inside the target, it
    // reaches from 1.5 points outside the edge to 3.5 points inside.
    dropLayer_->path = Path::roundedRect(FrameConversion::cgRect(rect->insetBy(1, 1)), kDropCorner);
    dropLayer_->hidden = false;
}

void HandlesWindow::setFocusRing(std::optional<Rect> rect, double radius) {
    Transaction::Scope quiet(true);
    if (!rect) {
        focusLayer_->hidden = true;
        focusLayer_->path.reset();
        return;
    }
    const Color primary = toColor(Theme::palette().primary);
    if (Theme::cassette) {
        focusLayer_->strokeColor = primary;
        focusLayer_->lineWidth = kCassetteFocusWidth;
        focusLayer_->shadowOpacity = kCassetteGlow;
    } else {
        auto [width, colour] = Skin::current().focusBorder();
        focusLayer_->strokeColor = colour;
        focusLayer_->lineWidth = width;
        focusLayer_->shadowOpacity = 0;
    }
    focusLayer_->shadowColor = primary;
    focusLayer_->shadowRadius = kFocusGlowRadius;
    focusLayer_->shadowOffset = CGSize{0, 0};
    // The tile lies above this overlay and would cover a ring drawn on it: the ring runs round the
    // outside of the tile, one point off its edge, in the gap, its corners following the tile's.
    const double out = 1 + focusLayer_->lineWidth / 2;
    // The negative inset grows the rectangle. With the cassette width of 1.5, `out` is 1.75, so
    // the stroke's inner edge lies 1 point off the tile; a tile radius of 10 becomes 11.75, which
    // keeps the corners concentric.
    focusLayer_->path = Path::roundedRect(FrameConversion::cgRect(rect->insetBy(-out, -out)), radius + out);
    focusLayer_->hidden = false;
}

}  // namespace vorn
