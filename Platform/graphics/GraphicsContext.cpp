/*
 * Draws paths, gradients, pictures and text through cairo, with a graphics state of its own kept
 * beside cairo's. Drawing calls other than clear go through perform, which runs a callback
 * straight on the target or, when there is transparency or a shadow, on a temporary layer that it
 * then composites. state_.origin is a translation not yet given to cairo: operations either add it
 * to their coordinates or call settleOrigin first. Saving pushes state_ and cairo's state
 * together, so the origin and the matrix it belongs to come back as a pair.
 */
#include "Platform/graphics/GraphicsContext.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

#include "Platform/graphics/ShadowBlur.h"
#include "Platform/graphics/TextLayout.h"

namespace vorn {

namespace {

cairo_operator_t operatorFor(BlendMode m) {
    switch (m) {
    case BlendMode::normal: return CAIRO_OPERATOR_OVER;
    case BlendMode::copy: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::multiply: return CAIRO_OPERATOR_MULTIPLY;
    case BlendMode::screen: return CAIRO_OPERATOR_SCREEN;
    case BlendMode::plusLighter: return CAIRO_OPERATOR_ADD;
    case BlendMode::sourceIn: return CAIRO_OPERATOR_IN;
    case BlendMode::sourceAtop: return CAIRO_OPERATOR_ATOP;
    case BlendMode::destinationIn: return CAIRO_OPERATOR_DEST_IN;
    case BlendMode::destinationOut: return CAIRO_OPERATOR_DEST_OUT;
    }
    return CAIRO_OPERATOR_OVER;
}

AffineTransform fromCairo(const cairo_matrix_t& m) { return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0}; }
cairo_matrix_t toCairo(const AffineTransform& t) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return m;
}

bool invertible(const AffineTransform& t) {
    double det = t.a * t.d - t.b * t.c;
    return std::isfinite(det) && std::isfinite(t.tx) && std::isfinite(t.ty) && std::abs(det) > 1e-12;
}

void setSource(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

}  // namespace

GraphicsContext::GraphicsContext(const Bitmap& target, double scale) : cr_(cairo_create(target.surface())), owns_(true) {
    if (std::isfinite(scale) && scale > 0) cairo_scale(cr_, scale, scale);
}

GraphicsContext::GraphicsContext(cairo_t* cr) : cr_(cr), owns_(false) {}

GraphicsContext::GraphicsContext(cairo_t* cr, CGPoint origin) : cr_(cr), owns_(false) { state_.origin = origin; }

// Moves the pending origin into cairo's matrix, which leaves ctm() unchanged. It has to come
// before handing out cr_ or drawing with coordinates that lack the origin.
void GraphicsContext::settleOrigin() {
    if (state_.origin.x == 0 && state_.origin.y == 0) return;
    cairo_translate(cr_, state_.origin.x, state_.origin.y);
    state_.origin = {};
}

cairo_t* GraphicsContext::cairo() {
    settleOrigin();
    return cr_;
}

// Unmatched saves are undone first, so a borrowed cairo context goes back with its save stack
// balanced.
GraphicsContext::~GraphicsContext() {
    while (!stack_.empty()) restoreGState();
    if (owns_) cairo_destroy(cr_);
}

void GraphicsContext::saveGState() {
    stack_.push_back(state_);
    cairo_save(cr_);
}

void GraphicsContext::restoreGState() {
    // An extra restore stops here; passed on, it could undo a save made by the owner of a borrowed
    // context or put cairo in an error state.
    if (stack_.empty()) return;
    state_ = stack_.back();
    stack_.pop_back();
    cairo_restore(cr_);
}

void GraphicsContext::concatenate(const AffineTransform& t) {
    // A transform that collapses space (scale 0, NaN) would put cairo in a lasting error state;
    // it is taken as "draw nothing" until the state is restored, which is what Core Graphics shows.
    if (!invertible(t) || !invertible(ctm().concatenating(t))) {
        // Determinants multiply, so on an unscaled context two scales of 1e-4 pass singly but
        // reach 1e-16 together and end up here. The flag sits in state_, so restoreGState lifts
        // it.
        state_.degenerate = true;
        return;
    }
    // The origin must enter cairo's matrix before t does, otherwise t would scale or rotate the
    // origin too.
    settleOrigin();
    cairo_matrix_t m = toCairo(t);
    cairo_transform(cr_, &m);
}

void GraphicsContext::translateBy(double dx, double dy) { concatenate(AffineTransform::translation(dx, dy)); }
void GraphicsContext::scaleBy(double sx, double sy) { concatenate(AffineTransform::scale(sx, sy)); }
void GraphicsContext::rotateBy(double radians) { concatenate(AffineTransform::rotation(radians)); }

AffineTransform GraphicsContext::ctm() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return AffineTransform::translation(state_.origin.x, state_.origin.y).concatenating(fromCairo(m));
}

void GraphicsContext::setShadow(CGSize offset, double blur, std::optional<Color> color) {
    state_.shadowOffset = offset;
    state_.shadowBlur = std::isfinite(blur) ? std::max(0.0, blur) : 0;
    state_.shadowColor = color;
}

void GraphicsContext::applyStroke(cairo_t* cr) const {
    cairo_set_line_width(cr, std::isfinite(state_.lineWidth) ? std::max(0.0, state_.lineWidth) : 1);
    cairo_set_line_cap(cr, state_.cap == LineCap::round ? CAIRO_LINE_CAP_ROUND
                           : state_.cap == LineCap::square ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, state_.join == LineJoin::round ? CAIRO_LINE_JOIN_ROUND
                            : state_.join == LineJoin::bevel ? CAIRO_LINE_JOIN_BEVEL : CAIRO_LINE_JOIN_MITER);
    cairo_set_miter_limit(cr, std::isfinite(state_.miterLimit) ? std::max(1.0, state_.miterLimit) : 10);
    // A dash of negative or only zero lengths would be refused by cairo: it draws solid instead.
    bool dashOK = !state_.dash.empty();
    double total = 0;
    for (double d : state_.dash) {
        if (!std::isfinite(d) || d < 0) dashOK = false;
        else total += d;
    }
    // {4, -1} fails the check and {0, 0} has a total of 0, so both draw solid. The dash is cleared
    // explicitly because cairo keeps the last one, and an earlier stroke's pattern would carry
    // over.
    if (dashOK && total > 0) cairo_set_dash(cr, state_.dash.data(), static_cast<int>(state_.dash.size()), state_.dashPhase);
    else cairo_set_dash(cr, nullptr, 0, 0);
    setSource(cr, state_.stroke);
}

// True when nothing has to be composited as a whole. Callers then pass null bounds, which perform
// does not read on this route, and save measuring the shape.
bool GraphicsContext::drawsStraight() const {
    double alpha = std::isfinite(state_.alpha) ? std::clamp(state_.alpha, 0.0, 1.0) : 1;
    return alpha >= 1 && !(state_.shadowColor && state_.shadowColor->alpha > 0);
}

// `bounds` is in user space without the origin, while `draw` has to add the origin itself; null
// bounds stand for the whole clip. `draw` may get cr_ or a fresh layer context, so it must set up
// the source and path on the one it is given.
void GraphicsContext::perform(const CGRect& bounds, const std::function<void(cairo_t*)>& draw) {
    if (state_.degenerate || cairo_status(cr_) != CAIRO_STATUS_SUCCESS) return;
    double alpha = std::isfinite(state_.alpha) ? std::clamp(state_.alpha, 0.0, 1.0) : 1;
    bool shadow = state_.shadowColor && state_.shadowColor->alpha > 0;
    if (alpha <= 0) return;
    if (drawsStraight()) {
        cairo_set_operator(cr_, operatorFor(state_.blend));
        draw(cr_);
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        return;
    }
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    AffineTransform t = fromCairo(m);
    // Device length of one unit along the x axis: 2 on a context scaled by 2, where a blur of 3
    // becomes 6 pixels. Shadow offsets are scaled by it but not turned with the matrix.
    double s = std::hypot(m.xx, m.yx);
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    CGRect clip = t.apply(CGRect(x0, y0, x1 - x0, y1 - y0));
    // The layer covers only the shape's device box cut to the clip's, which keeps it small.
    CGRect dev = bounds.isNull() ? clip : t.apply(bounds.offsetBy(state_.origin.x, state_.origin.y)).intersection(clip);
    if (dev.isNull()) return;
    // Rounding outwards keeps partly covered edge pixels: 10.3 to 20.2 becomes 10 to 21, a width
    // of 11.
    int ix = static_cast<int>(std::floor(dev.minX())), iy = static_cast<int>(std::floor(dev.minY()));
    int w = static_cast<int>(std::ceil(dev.maxX())) - ix, h = static_cast<int>(std::ceil(dev.maxY())) - iy;
    if (w <= 0 || h <= 0) return;
    cairo_surface_t* layer = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* sub = cairo_create(layer);
    // cairo applies the later call to points first: m maps them to device space, then this shift
    // puts device pixel (ix, iy) at the layer's corner. `draw` thus sees the same user space as on
    // cr_.
    cairo_translate(sub, -ix, -iy);
    cairo_transform(sub, &m);
    draw(sub);
    cairo_destroy(sub);
    // The blend mode applies once, to the finished layer. Inside the layer shapes are laid with
    // plain OVER, so overlapping parts do not show through each other when alpha is below 1.
    cairo_set_operator(cr_, operatorFor(state_.blend));
    if (shadow) {
        // The shadow fades with the drawing: a colour alpha of 0.5 under a context alpha of 0.5
        // gives 0.25. It is painted before the layer so that it lies beneath.
        Color sc = state_.shadowColor->withAlpha(state_.shadowColor->alpha * alpha);
        paintShadow(cr_, layer, ix, iy, state_.shadowBlur * s, state_.shadowOffset.width * s, state_.shadowOffset.height * s, sc);
    }
    cairo_save(cr_);
    // The layer already holds device pixels, so cr_'s matrix must not act on them a second time.
    cairo_identity_matrix(cr_);
    cairo_set_source_surface(cr_, layer, ix, iy);
    cairo_paint_with_alpha(cr_, alpha);
    cairo_restore(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_surface_destroy(layer);
}

void GraphicsContext::fill(const Path& p, FillRule rule) {
    if (p.isEmpty()) return;
    Color c = state_.fill;
    const CGPoint o = state_.origin;
    perform(drawsStraight() ? CGRect::null() : p.pathBoundingBox().insetBy(-1, -1), [&](cairo_t* cr) {
        cairo_new_path(cr);
        p.appendTo(cr, o);
        cairo_set_fill_rule(cr, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        setSource(cr, c);
        cairo_fill(cr);
    });
}

void GraphicsContext::stroke(const Path& p) {
    if (p.isEmpty()) return;
    // A mitred corner can reach half the width times the miter limit from its point: width 4 and
    // limit 10 give 40 / 2 + 1 = 21 units of margin.
    double pad = std::max(1.0, state_.lineWidth * std::max(1.0, state_.miterLimit)) / 2 + 1;
    const CGPoint o = state_.origin;
    perform(drawsStraight() ? CGRect::null() : p.pathBoundingBox().insetBy(-pad, -pad), [&](cairo_t* cr) {
        cairo_new_path(cr);
        p.appendTo(cr, o);
        applyStroke(cr);
        cairo_stroke(cr);
    });
}

void GraphicsContext::fillPath(FillRule rule) {
    // The current path is used up: it is emptied before drawing, so a strokePath straight after
    // draws nothing.
    Path p = std::move(path_);
    path_ = Path();
    fill(p, rule);
}

void GraphicsContext::strokePath() {
    Path p = std::move(path_);
    path_ = Path();
    stroke(p);
}

void GraphicsContext::fill(const CGRect& r) { fill(Path::rect(r)); }
void GraphicsContext::stroke(const CGRect& r) { stroke(Path::rect(r)); }

// Makes pixels transparent without going through perform, so alpha, shadow and blend mode have no
// effect; the clip still does.
void GraphicsContext::clear(const CGRect& r) {
    if (state_.degenerate) return;
    cairo_save(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(cr_);
    Path::rect(r).appendTo(cr_, state_.origin);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

// A clip narrows the one in force, and restoreGState is the way back. An empty path leaves nothing
// visible, which clipToRect relies on for a null rectangle. The current path is dropped as well.
void GraphicsContext::clip(const Path& p, FillRule rule) {
    cairo_new_path(cr_);
    p.appendTo(cr_, state_.origin);
    cairo_set_fill_rule(cr_, rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
    path_ = Path();
}

void GraphicsContext::clipToRect(const CGRect& rect) {
    // The rectangle straight into cairo: the same outline as a rectangle path, without making one.
    const CGRect r = rect.standardized();
    if (r.isNull()) {
        clip(Path());
        return;
    }
    const double x0 = r.minX() + state_.origin.x, y0 = r.minY() + state_.origin.y;
    const double x1 = r.maxX() + state_.origin.x, y1 = r.maxY() + state_.origin.y;
    cairo_new_path(cr_);
    cairo_move_to(cr_, x0, y0);
    cairo_line_to(cr_, x1, y0);
    cairo_line_to(cr_, x1, y1);
    cairo_line_to(cr_, x0, y1);
    cairo_close_path(cr_);
    cairo_clip(cr_);
    path_ = Path();
}

CGRect GraphicsContext::clipBoundingBox() const {
    double x0, y0, x1, y1;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    // cairo's user space does not include the pending origin, so it is taken off: extents starting
    // at 0 with an origin of 30 start at -30.
    return CGRect(x0 - state_.origin.x, y0 - state_.origin.y, x1 - x0, y1 - y0);
}

namespace {
// Extends a gradient past its ends as asked; a one-sided extension clips away the other side.
void paintGradient(cairo_t* cr, cairo_pattern_t* pat, CGPoint start, CGPoint end, GradientDrawingOptions o) {
    bool before = o.drawsBeforeStart, after = o.drawsAfterEnd;
    cairo_pattern_set_extend(pat, (before || after) ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
    cairo_save(cr);
    if (before != after) {
        // Half-plane on the kept side of the line through the end that is not extended.
        CGPoint anchor = before ? end : start;
        double dx = end.x - start.x, dy = end.y - start.y, len = std::hypot(dx, dy);
        if (len > 0) {
            dx /= len; dy /= len;
            // With start (0, 0), end (100, 0) and only the start extended, the anchor is (100, 0)
            // and sgn is -1, so the kept region runs from x = 100 down to 100 - 1e6.
            double sgn = before ? -1 : 1, big = 1e6;
            CGPoint a{anchor.x - dy * big, anchor.y + dx * big}, b{anchor.x + dy * big, anchor.y - dx * big};
            cairo_new_path(cr);
            cairo_move_to(cr, a.x, a.y);
            cairo_line_to(cr, b.x, b.y);
            cairo_line_to(cr, b.x + sgn * dx * big, b.y + sgn * dy * big);
            cairo_line_to(cr, a.x + sgn * dx * big, a.y + sgn * dy * big);
            cairo_close_path(cr);
            cairo_clip(cr);
        }
    }
    cairo_set_source(cr, pat);
    cairo_paint(cr);
    cairo_restore(cr);
}
}  // namespace

void GraphicsContext::drawLinearGradient(const Gradient& g, CGPoint start, CGPoint end, GradientDrawingOptions options) {
    if (g.colors.empty()) return;
    const CGPoint o = state_.origin;
    const CGPoint from{start.x + o.x, start.y + o.y}, to{end.x + o.x, end.y + o.y};
    perform(CGRect::null(), [&](cairo_t* cr) {
        cairo_pattern_t* pat = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
        g.addStopsTo(pat);
        paintGradient(cr, pat, from, to, options);
        cairo_pattern_destroy(pat);
    });
}

void GraphicsContext::fillLinearGradient(const Path& p, const Gradient& g, CGPoint start, CGPoint end) {
    if (g.colors.empty() || p.isEmpty()) return;
    const CGPoint o = state_.origin;
    perform(drawsStraight() ? CGRect::null() : p.pathBoundingBox().insetBy(-1, -1), [&](cairo_t* cr) {
        cairo_pattern_t* pat = cairo_pattern_create_linear(start.x + o.x, start.y + o.y, end.x + o.x, end.y + o.y);
        g.addStopsTo(pat);
        cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
        cairo_new_path(cr);
        p.appendTo(cr, o);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        cairo_set_source(cr, pat);
        cairo_fill(cr);
        cairo_pattern_destroy(pat);
    });
}

void GraphicsContext::drawRadialGradient(const Gradient& g, CGPoint c0, double r0, CGPoint c1, double r1,
                                         GradientDrawingOptions options) {
    if (g.colors.empty()) return;
    // Settled here because the callback uses the centres as given and adds no origin.
    settleOrigin();
    perform(CGRect::null(), [&](cairo_t* cr) {
        cairo_pattern_t* pat = cairo_pattern_create_radial(c0.x, c0.y, std::max(0.0, r0), c1.x, c1.y, std::max(0.0, r1));
        g.addStopsTo(pat);
        cairo_pattern_set_extend(pat, (options.drawsBeforeStart || options.drawsAfterEnd) ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        cairo_set_source(cr, pat);
        cairo_paint(cr);
        cairo_pattern_destroy(pat);
    });
}

void GraphicsContext::draw(const Image& image, const CGRect& rect) {
    if (!image.isValid() || rect.isEmpty()) return;
    settleOrigin();
    CGRect r = rect.standardized();
    // A picture stands upright in the rectangle whichever way user space runs: where y runs up (an
    // unflipped view's drawing), its rows are laid from the rectangle's far edge back.
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    // True for a mirrored space whose y axis points mainly up, as scale(1, -1) gives. A half turn
    // also has yy below 0 but a positive determinant, so there the picture turns with the space.
    const bool yUp = m.xx * m.yy - m.xy * m.yx < 0 && std::abs(m.yy) >= std::abs(m.xy) && m.yy < 0;
    perform(r, [&](cairo_t* cr) {
        cairo_save(cr);
        // Without this clip, cairo_paint would spread the padded edge pixels beyond the rectangle.
        cairo_rectangle(cr, r.minX(), r.minY(), r.width(), r.height());
        cairo_clip(cr);
        if (yUp) {
            cairo_translate(cr, r.minX(), r.maxY());
            cairo_scale(cr, 1, -1);
        } else {
            cairo_translate(cr, r.minX(), r.minY());
        }
        cairo_scale(cr, r.width() / image.bitmap().width(), r.height() / image.bitmap().height());
        cairo_set_source_surface(cr, image.bitmap().surface(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);  // no fading at the edges
        cairo_paint(cr);
        cairo_restore(cr);
    });
}

void GraphicsContext::draw(const AttributedString& text, CGPoint origin) {
    if (text.isEmpty()) return;
    TextLayout layout(text);
    draw(layout, origin);
}

void GraphicsContext::draw(const TextLayout& layout, CGPoint origin) {
    const CGPoint at{origin.x + state_.origin.x, origin.y + state_.origin.y};
    CGRect bounds = CGRect::null();
    if (!drawsStraight()) {
        CGSize s = layout.size();
        // Glyphs can overhang their layout box, so it grows by the text's height on each side: 80
        // by 16 becomes 112 by 48.
        bounds = CGRect(origin, s).insetBy(-s.height, -s.height);
    }
    perform(bounds, [&](cairo_t* cr) { layout.draw(cr, at); });
}

}  // namespace vorn
