#pragma once
// An immediate-mode drawing context in the manner of CGContext, drawing with cairo into a Bitmap.
// User space is in points with the origin at the top left and y growing downwards; a scale factor
// maps points to pixels (2 for a Retina-like bitmap). Shadows and the global alpha apply to every
// drawing operation, as in Core Graphics.
#include <functional>
#include <optional>
#include <vector>

#include "Platform/graphics/AttributedString.h"
#include "Platform/graphics/Bitmap.h"
#include "Platform/graphics/Color.h"
#include "Platform/graphics/Gradient.h"
#include "Platform/graphics/Image.h"
#include "Platform/graphics/Path.h"

typedef struct _cairo cairo_t;

namespace vorn {

class TextLayout;

enum class LineCap { butt, round, square };
enum class LineJoin { miter, round, bevel };
// The compositing operations the application uses (NSCompositingOperation / CGBlendMode).
enum class BlendMode { normal, copy, clear, multiply, screen, plusLighter, sourceIn, sourceAtop, destinationIn, destinationOut };

struct GradientDrawingOptions {
    bool drawsBeforeStart = false;
    bool drawsAfterEnd = false;
};

class GraphicsContext {
public:
    // Draws into `target`; one point is `scale` pixels.
    GraphicsContext(const Bitmap& target, double scale = 1);
    // Draws through an existing cairo context (not owned); its current transform is user space.
    explicit GraphicsContext(cairo_t* cr);
    // Draws on `cr` as though its matrix were translated by `origin`, without changing the matrix:
    // under a matrix that is only a translation (or none), cairo takes its quick paths for paths,
    // glyphs and fonts, so a tree of layers that are only moved draws as fast as straight cairo.
    GraphicsContext(cairo_t* cr, CGPoint origin);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // The cairo context, its matrix then holding this context's whole translation (callers that
    // draw with cairo itself need user space in the matrix).
    cairo_t* cairo();
    // The translation still kept out of cairo's matrix.
    CGPoint origin() const { return state_.origin; }

    void saveGState();
    // Unbalanced restores are ignored.
    void restoreGState();

    void translateBy(double dx, double dy);
    void scaleBy(double sx, double sy);
    void rotateBy(double radians);
    void concatenate(const AffineTransform& t);
    AffineTransform ctm() const;

    void setFillColor(const Color& c) { state_.fill = c; }
    void setStrokeColor(const Color& c) { state_.stroke = c; }
    void setAlpha(double a) { state_.alpha = a; }
    void setLineWidth(double w) { state_.lineWidth = w; }
    void setLineCap(LineCap c) { state_.cap = c; }
    void setLineJoin(LineJoin j) { state_.join = j; }
    void setMiterLimit(double m) { state_.miterLimit = m; }
    void setLineDash(double phase, std::vector<double> lengths) { state_.dashPhase = phase; state_.dash = std::move(lengths); }
    void setBlendMode(BlendMode m) { state_.blend = m; }
    BlendMode blendMode() const { return state_.blend; }
    // Offset in points (x right, y down), blur radius in points; no colour removes the shadow.
    void setShadow(CGSize offset, double blur, std::optional<Color> color);
    void clearShadow() { state_.shadowColor.reset(); }

    // The current path, as in Core Graphics: built, then consumed by fill/stroke/clip.
    void beginPath() { path_ = Path(); }
    void addPath(const Path& p) { path_.addPath(p); }
    void fillPath(FillRule rule = FillRule::winding);
    void strokePath();

    void fill(const Path& p, FillRule rule = FillRule::winding);
    void stroke(const Path& p);
    void fill(const CGRect& r);
    void stroke(const CGRect& r);
    void clear(const CGRect& r);
    void clip(const Path& p, FillRule rule = FillRule::winding);
    void clipToRect(const CGRect& r);
    CGRect clipBoundingBox() const;

    void drawLinearGradient(const Gradient& g, CGPoint start, CGPoint end, GradientDrawingOptions options = {});
    // The path filled with a linear gradient that extends past both ends: the same as clipping to the
    // path and drawing the gradient extended both ways, without the clip.
    void fillLinearGradient(const Path& p, const Gradient& g, CGPoint start, CGPoint end);
    void drawRadialGradient(const Gradient& g, CGPoint startCenter, double startRadius, CGPoint endCenter, double endRadius,
                            GradientDrawingOptions options = {});
    // The image scaled into `rect`.
    void draw(const Image& image, const CGRect& rect);
    // Text on one line with the top-left of its line box at `origin`.
    void draw(const AttributedString& text, CGPoint origin);
    // A text already laid out, its first line's top-left at `origin`.
    void draw(const TextLayout& layout, CGPoint origin);

private:
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
        double alpha = 1;
        double lineWidth = 1;
        LineCap cap = LineCap::butt;
        LineJoin join = LineJoin::miter;
        double miterLimit = 10;
        double dashPhase = 0;
        std::vector<double> dash;
        BlendMode blend = BlendMode::normal;
        CGSize shadowOffset;
        double shadowBlur = 0;
        std::optional<Color> shadowColor;
        bool degenerate = false;  // a collapsing transform is in force: nothing draws
        CGPoint origin;           // added to every coordinate before it reaches cairo
    };

    // Runs `draw` on the target, or, with a shadow or a global alpha, on a layer that is then
    // composited with its shadow. `bounds` is the user-space extent of what `draw` paints.
    void perform(const CGRect& bounds, const std::function<void(cairo_t*)>& draw);
    // Moves the kept translation into cairo's matrix (before drawing that does not apply it).
    void settleOrigin();
    // Whether drawing goes straight to the target: no group for a shadow or a partial alpha (whose
    // bounds `perform` would need).
    bool drawsStraight() const;
    void applyStroke(cairo_t* cr) const;

    cairo_t* cr_ = nullptr;
    bool owns_ = false;
    State state_;
    std::vector<State> stack_;
    Path path_;
};

}  // namespace vorn
