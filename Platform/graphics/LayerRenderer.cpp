#include "Platform/graphics/LayerRenderer.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/ShadowBlur.h"

namespace vorn {

namespace {

void drawLayer(cairo_t* cr, const Layer& model, double parentTime, bool asMask);

// The sublayers of `model` (shown as `p`), in z order, through its sublayer transform.
void drawSublayers(GraphicsContext& ctx, const Layer& model, const Layer& p, double local) {
    if (!p.sublayerTransform.isIdentity()) {
        double ax = p.bounds.origin.x + p.anchorPoint.x * p.bounds.size.width;
        double ay = p.bounds.origin.y + p.anchorPoint.y * p.bounds.size.height;
        ctx.translateBy(ax, ay);
        ctx.concatenate(p.sublayerTransform);
        ctx.translateBy(-ax, -ay);
    }
    const auto& subs = model.sublayers();
    std::vector<const Layer*> order;
    order.reserve(subs.size());
    for (const auto& s : subs) order.push_back(s.get());
    std::stable_sort(order.begin(), order.end(), [](const Layer* a, const Layer* b) { return a->zPosition < b->zPosition; });
    for (const Layer* s : order) drawLayer(ctx.cairo(), *s, local, false);
}

// Whether the rectangle `box` of the current coordinates, with a pixel around it for the edges'
// antialiasing, meets what the target keeps (its clip): a repaint of a small part of a window walks
// the whole tree, and only the layers that reach the part need to draw.
bool meetsClip(cairo_t* cr, const CGRect& box) {
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    if (cx1 <= cx0 || cy1 <= cy0) return false;
    // Both in device pixels: the clip's extents are a box of the current coordinates already.
    auto deviceBox = [cr](double x0, double y0, double x1, double y1, double out[4]) {
        out[0] = out[1] = HUGE_VAL;
        out[2] = out[3] = -HUGE_VAL;
        const double xs[2] = {x0, x1}, ys[2] = {y0, y1};
        for (double x : xs)
            for (double y : ys) {
                double dx = x, dy = y;
                cairo_user_to_device(cr, &dx, &dy);
                out[0] = std::min(out[0], dx);
                out[1] = std::min(out[1], dy);
                out[2] = std::max(out[2], dx);
                out[3] = std::max(out[3], dy);
            }
    };
    double clip[4], own[4];
    deviceBox(cx0, cy0, cx1, cy1, clip);
    deviceBox(box.minX(), box.minY(), box.maxX(), box.maxY(), own);
    if (!std::isfinite(own[0] + own[1] + own[2] + own[3])) return true;
    return own[0] - 1 < clip[2] && own[2] + 1 > clip[0] && own[1] - 1 < clip[3] && own[3] + 1 > clip[1];
}

// Background, contents, sublayers and border, in the layer's bounds coordinates.
void drawBody(cairo_t* cr, const Layer& model, const Layer& p, double local) {
    GraphicsContext ctx(cr);
    // What the layer draws itself, where it lies wholly outside the clip, is passed over; so is what
    // its sublayers draw when its bounds clip them.
    if (p.masksToBounds && !meetsClip(cr, p.bounds)) return;
    const std::optional<CGRect> ownBox = p.ownDrawingBox();
    const bool ownShows = !ownBox || meetsClip(cr, *ownBox);
    if (!ownShows) {
        const auto& subs = model.sublayers();
        if (subs.empty()) return;
        ctx.saveGState();
        drawSublayers(ctx, model, p, local);
        ctx.restoreGState();
        return;
    }
    if (p.backgroundColor && p.backgroundColor->alpha > 0) {
        ctx.setFillColor(*p.backgroundColor);
        ctx.fill(p.roundedBoundsPath());
    }
    // The caller's save keeps the contents' state and the clip from the siblings; this one keeps
    // them from the border, and only a layer with a border needs it.
    const bool border = p.borderWidth > 0 && p.borderColor && p.borderColor->alpha > 0;
    if (border) ctx.saveGState();
    if (p.masksToBounds) ctx.clip(p.roundedBoundsPath());
    p.drawContents(ctx, local);
    if (!model.sublayers().empty()) {
        ctx.saveGState();
        drawSublayers(ctx, model, p, local);
        ctx.restoreGState();
    }
    if (border) {
        ctx.restoreGState();
        ctx.setStrokeColor(*p.borderColor);
        ctx.setLineWidth(p.borderWidth);
        ctx.stroke(p.roundedBoundsPath(p.borderWidth / 2));
    }
}

// The shadow of a finished group, painted under it.
void paintLayerShadow(cairo_t* cr, cairo_pattern_t* group, const Layer& p) {
    cairo_surface_t* surface = nullptr;
    if (cairo_pattern_get_surface(group, &surface) != CAIRO_STATUS_SUCCESS || !surface) return;
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return;
    double dx = 0, dy = 0;
    cairo_surface_get_device_offset(surface, &dx, &dy);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double scale = std::hypot(m.xx, m.yx);
    Color c = p.shadowColor->withAlpha(p.shadowColor->alpha * std::clamp(p.shadowOpacity, 0.0, 1.0) * std::clamp(p.opacity, 0.0, 1.0));
    // The offset follows the layer's own axes (a rotated layer casts its shadow rotated).
    double ox = (m.xx * p.shadowOffset.width + m.xy * p.shadowOffset.height);
    double oy = (m.yx * p.shadowOffset.width + m.yy * p.shadowOffset.height);
    paintShadow(cr, surface, -dx, -dy, std::max(0.0, p.shadowRadius) * 2 * scale, ox, oy, c);
}

// The layer's blur filters, applied in order to a finished group in device pixels.
void applyFilters(cairo_t* cr, cairo_pattern_t* group, const Layer& p) {
    cairo_surface_t* surface = nullptr;
    if (cairo_pattern_get_surface(group, &surface) != CAIRO_STATUS_SUCCESS || !surface) return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const double scale = std::hypot(m.xx, m.yx);
    for (const LayerFilter& f : p.filters)
        if (f.name == "CIGaussianBlur") blurSurface(surface, f.inputRadius * scale);
}

// How far the layer's blur filters spread what it draws, in points.
double filterSpread(const Layer& p) {
    double spread = 0;
    for (const LayerFilter& f : p.filters)
        if (f.name == "CIGaussianBlur" && std::isfinite(f.inputRadius) && f.inputRadius > 0) spread += 3 * f.inputRadius;
    return spread;
}

void drawLayer(cairo_t* cr, const Layer& model, double parentTime, bool asMask) {
    double speed = std::isfinite(model.speed) ? model.speed : 1;
    double local = (parentTime - model.beginTime) * speed + model.timeOffset;
    // A layer without animations shows its own values: a copy is made only of one that animates.
    std::shared_ptr<Layer> presented;
    if (model.hasAnimations()) presented = model.presentationAtLocalTime(local);
    const Layer* p = presented ? presented.get() : &model;
    double opacity = std::isfinite(p->opacity) ? std::clamp(p->opacity, 0.0, 1.0) : 1;
    if (p->hidden || opacity <= 0) return;

    // Into the layer's bounds coordinates. A transform that collapses the layer (scale 0, NaN)
    // shows nothing, as on screen.
    AffineTransform t = AffineTransform::translation(-p->anchorPoint.x * p->bounds.size.width - p->bounds.origin.x,
                                                     -p->anchorPoint.y * p->bounds.size.height - p->bounds.origin.y)
                            .concatenating(p->transform)
                            .concatenating(AffineTransform::translation(p->position.x, p->position.y));
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_matrix_t check = m;
    if (!std::isfinite(t.a + t.b + t.c + t.d + t.tx + t.ty) || cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) return;
    cairo_save(cr);
    cairo_transform(cr, &m);

    bool shadow = !asMask && p->shadowOpacity > 0 && p->shadowColor && p->shadowColor->alpha > 0;
    const auto& mask = model.mask();
    const double spread = asMask ? 0 : filterSpread(*p);
    bool group = opacity < 1 || mask || shadow || spread > 0;
    if (!group) {
        drawBody(cr, model, *p, local);
        cairo_restore(cr);
        return;
    }
    if (spread > 0) {
        // The group holds the layer and the margin its blur spreads into, not the whole target.
        const CGRect b = p->bounds;
        cairo_rectangle(cr, b.origin.x - spread, b.origin.y - spread, b.size.width + 2 * spread, b.size.height + 2 * spread);
        cairo_clip(cr);
    }
    cairo_push_group(cr);
    drawBody(cr, model, *p, local);
    cairo_pattern_t* content = cairo_pop_group(cr);
    if (spread > 0) applyFilters(cr, content, *p);
    if (mask) {
        cairo_push_group(cr);
        drawLayer(cr, *mask, local, true);
        cairo_pattern_t* alpha = cairo_pop_group(cr);
        cairo_push_group(cr);
        cairo_set_source(cr, content);
        cairo_mask(cr, alpha);
        cairo_pattern_destroy(alpha);
        cairo_pattern_destroy(content);
        content = cairo_pop_group(cr);
    }
    if (shadow) paintLayerShadow(cr, content, *p);
    cairo_set_source(cr, content);
    cairo_paint_with_alpha(cr, opacity);
    cairo_pattern_destroy(content);
    cairo_restore(cr);
}

}  // namespace

void drawLayerTree(GraphicsContext& ctx, Layer& root, double mediaTime) {
    root.removeCompletedAnimations(mediaTime);
    double parentTime = root.superlayer() ? root.superlayer()->localTime(mediaTime) : mediaTime;
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    drawLayer(cr, root, parentTime, false);
    cairo_restore(cr);
}

void renderLayerTreeInto(Bitmap& target, Layer& root, double mediaTime, double scale, std::optional<Color> background) {
    if (!target.isValid()) return;
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    target.fill(background.value_or(Color::clear()));
    GraphicsContext ctx(target, scale);
    drawLayerTree(ctx, root, mediaTime);
}

Bitmap renderLayerTree(Layer& root, double mediaTime, CGSize size, double scale, std::optional<Color> background) {
    if (!std::isfinite(scale) || scale <= 0) scale = 1;
    auto pixels = [scale](double points) {
        double px = std::ceil(std::max(0.0, points) * scale);
        return std::isfinite(px) ? static_cast<int>(std::min(px, 32767.0)) : 1;
    };
    Bitmap bmp(pixels(size.width), pixels(size.height));
    renderLayerTreeInto(bmp, root, mediaTime, scale, background);
    return bmp;
}

}  // namespace vorn
