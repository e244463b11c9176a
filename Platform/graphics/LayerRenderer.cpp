#include "Platform/graphics/LayerRenderer.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <optional>
#include <typeinfo>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/ShadowBlur.h"
#include "Platform/graphics/ShapeLayer.h"

namespace vorn {

namespace {

// What a repaint of part of a target keeps, in device pixels: a layer that draws only outside it is
// passed over, since a repaint of a small part of a window walks the whole tree. Groups (opacity,
// masks, shadows, filters) are culled too: cairo sizes a group's surface to the clip, so what lies
// outside the kept box never reaches one, and a group that draws wholly outside it (its shadow and
// blur included) is not made at all.
struct KeptBox {
    double x0, y0, x1, y1;
};

void drawLayer(cairo_t* cr, const Layer& model, double parentTime, bool asMask, CGPoint origin, const KeptBox* kept);

// The device box of a rectangle of the layer's bounds coordinates (cairo's user space moved by
// `origin`).
KeptBox deviceBoxOf(const cairo_matrix_t& m, const CGRect& box, CGPoint origin) {
    KeptBox out{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    const double xs[2] = {box.minX() + origin.x, box.maxX() + origin.x}, ys[2] = {box.minY() + origin.y, box.maxY() + origin.y};
    for (double x : xs)
        for (double y : ys) {
            double dx = x, dy = y;
            cairo_matrix_transform_point(&m, &dx, &dy);
            out.x0 = std::min(out.x0, dx);
            out.y0 = std::min(out.y0, dy);
            out.x1 = std::max(out.x1, dx);
            out.y1 = std::max(out.y1, dy);
        }
    return out;
}

// Whether a device box, with a pixel around it for the edges' antialiasing, meets what is kept; a box
// that cannot be told (not finite) is taken to meet it.
bool meets(const KeptBox& own, const KeptBox& kept) {
    if (!std::isfinite(own.x0 + own.y0 + own.x1 + own.y1)) return true;
    return own.x0 - 1 < kept.x1 && own.x1 + 1 > kept.x0 && own.y0 - 1 < kept.y1 && own.y1 + 1 > kept.y0;
}

void prefetchLayer(const Layer* layer) {
    const char* bytes = reinterpret_cast<const char*>(layer);
    for (std::size_t offset = 0; offset < sizeof(Layer); offset += 64) __builtin_prefetch(bytes + offset);
}

// The box, in bounds coordinates, that a layer drawn as a group keeps all it draws in, the spread of
// its blur and its shadow aside: its bounds when it clips to them, what it draws itself when it has
// no sublayers; none when its sublayers may draw anywhere.
std::optional<CGRect> groupDrawingBox(const Layer& model, const Layer& p) {
    if (p.masksToBounds) return p.bounds.standardized();
    if (!model.sublayers().empty()) return std::nullopt;
    return p.ownDrawingBox();
}

// How far a layer's shadow falls from what casts it, in bounds coordinates (the blur's margin
// and the offset).
double shadowReach(const Layer& p) {
    const double r = 3 * std::max(0.0, p.shadowRadius) + std::abs(p.shadowOffset.width) + std::abs(p.shadowOffset.height);
    return std::isfinite(r) ? r : HUGE_VAL;
}

// The sublayers of `model` (shown as `p`), in z order, through its sublayer transform.
void drawSublayers(cairo_t* cr, GraphicsContext& ctx, const Layer& model, const Layer& p, double local, const KeptBox* kept) {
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
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The next sibling is fetched while this one draws: a tree of layers is a walk from
        // pointer to pointer, and each layer's fields span several cache lines that would
        // otherwise be waited for one after the other.
        if (i + 1 < order.size()) prefetchLayer(order[i + 1]);
        drawLayer(cr, *order[i], local, false, ctx.origin(), kept);
    }
}

// Background, contents, sublayers and border, in the layer's bounds coordinates: cairo's user space
// moved by `origin`. With a kept box, what the layer draws itself where it lies wholly outside the
// box is passed over, and so is what its sublayers draw when its bounds clip them.
void drawBody(cairo_t* cr, const Layer& model, const Layer& p, double local, CGPoint origin, const KeptBox* kept) {
    GraphicsContext ctx(cr, origin);
    KeptBox clipped;
    bool ownShows = true;
    if (kept) {
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        if (p.masksToBounds) {
            const KeptBox bounds = deviceBoxOf(m, p.bounds, origin);
            if (!meets(bounds, *kept)) return;
            if (std::isfinite(bounds.x0 + bounds.y0 + bounds.x1 + bounds.y1)) {
                clipped = {std::max(kept->x0, bounds.x0 - 1), std::max(kept->y0, bounds.y0 - 1), std::min(kept->x1, bounds.x1 + 1),
                           std::min(kept->y1, bounds.y1 + 1)};
                kept = &clipped;
            }
        }
        const std::optional<CGRect> ownBox = p.ownDrawingBox();
        ownShows = !ownBox || meets(deviceBoxOf(m, *ownBox, origin), *kept);
    }
    if (!ownShows) {
        if (model.sublayers().empty()) return;
        ctx.saveGState();
        drawSublayers(cr, ctx, model, p, local, kept);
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
        drawSublayers(cr, ctx, model, p, local, kept);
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

// A layer's own time: its parent's time through its begin time, speed and offset.
double layerLocalTime(const Layer& model, double parentTime) {
    const double speed = std::isfinite(model.speed) ? model.speed : 1;
    return (parentTime - model.beginTime) * speed + model.timeOffset;
}

// From a layer's bounds coordinates into its parent's, into `m`; false for a transform that
// collapses the layer (scale 0, NaN), which shows nothing, as on screen.
bool layerMatrix(const Layer& p, cairo_matrix_t& m) {
    const AffineTransform t = AffineTransform::translation(-p.anchorPoint.x * p.bounds.size.width - p.bounds.origin.x,
                                                           -p.anchorPoint.y * p.bounds.size.height - p.bounds.origin.y)
                                  .concatenating(p.transform)
                                  .concatenating(AffineTransform::translation(p.position.x, p.position.y));
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_matrix_t check = m;
    return std::isfinite(t.a + t.b + t.c + t.d + t.tx + t.ty) && cairo_matrix_invert(&check) == CAIRO_STATUS_SUCCESS;
}

// A mask that only fills its path with one colour (a rectangle with holes cut in it, as the rails
// have): what it lets through at a pixel is the path's coverage there times `alpha`, the colour's
// alpha with the mask's opacity.
struct PlainShapeMask {
    std::shared_ptr<Layer> presented;  // the copy an animating mask shows, which `shape` may point into
    const ShapeLayer* shape = nullptr;
    cairo_matrix_t matrix;  // from the mask's bounds coordinates into its host's
    double alpha = 1;
};

// The mask as a plain shape, when it is one at `hostTime` (its host's local time): nothing but its
// path filled with one colour, no stroke, background, border, contents, sublayers, mask of its own,
// shadow or filters, nor a clip to its bounds. Anything else is drawn as a mask picture.
std::optional<PlainShapeMask> plainShapeMaskOf(const Layer& model, double hostTime) {
    // A type of its own beside the shape layer may draw more than the path.
    if (typeid(model) != typeid(ShapeLayer) || !model.sublayers().empty() || model.mask()) return std::nullopt;
    PlainShapeMask plain;
    if (model.hasAnimations()) plain.presented = model.presentationAtLocalTime(layerLocalTime(model, hostTime));
    const auto* s = static_cast<const ShapeLayer*>(plain.presented ? plain.presented.get() : &model);
    if (s->hidden || !s->path || s->path->isEmpty() || !s->fillColor || s->fillColor->alpha <= 0) return std::nullopt;
    if (s->strokeColor && s->strokeColor->alpha > 0 && s->lineWidth > 0) return std::nullopt;
    if ((s->backgroundColor && s->backgroundColor->alpha > 0) || (s->borderWidth > 0 && s->borderColor && s->borderColor->alpha > 0))
        return std::nullopt;
    if (s->contents || s->masksToBounds || !s->filters.empty() || (s->shadowOpacity > 0 && s->shadowColor && s->shadowColor->alpha > 0))
        return std::nullopt;
    if (!layerMatrix(*s, plain.matrix)) return std::nullopt;
    plain.shape = s;
    const double opacity = std::isfinite(s->opacity) ? std::clamp(s->opacity, 0.0, 1.0) : 1;
    plain.alpha = std::min(1.0, s->fillColor->alpha) * opacity;
    return plain;
}

// Paints the finished group `content` of a layer through a plain shape mask, at `opacity`: the
// mask's path is the clip, its alpha a factor of the paint's. This is the very picture of the content
// masked by the mask's own picture and then painted: for content C (premultiplied, alpha α), the
// path's coverage c, the mask's alpha k and the layer's opacity o over the target D, the mask gives
// the masked group c·k·C, painted with o: c·k·o·C + (1 − c·k·o·α)·D. Painting C with alpha k·o
// through a clip of coverage c mixes that paint with what was there by the coverage:
// c·(k·o·C + (1 − k·o·α)·D) + (1 − c)·D, the same. Only the rounding of the groups' pixels differs,
// and two groups as large as the target are never made.
void paintThroughPlainMask(cairo_t* cr, cairo_pattern_t* content, const PlainShapeMask& plain, double opacity) {
    cairo_matrix_t host;
    cairo_get_matrix(cr, &host);
    cairo_transform(cr, &plain.matrix);
    // Of a path in many parts, only those that reach what is drawn (as the mask's fill takes them),
    // with a pixel around for the edges' antialiasing.
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    cairo_matrix_t toUser;
    cairo_get_matrix(cr, &toUser);
    cairo_matrix_invert(&toUser);
    const double pixel = std::hypot(toUser.xx + toUser.xy, toUser.yx + toUser.yy);
    const Path& path = *plain.shape->path;
    std::optional<Path> parts;
    if (std::isfinite(x0 + y0 + x1 + y1 + pixel)) parts = path.partsMeeting(CGRect(x0, y0, x1 - x0, y1 - y0).insetBy(-pixel, -pixel));
    const Path& clip = parts ? *parts : path;
    cairo_new_path(cr);
    clip.appendTo(cr);
    cairo_set_fill_rule(cr, plain.shape->fillRule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr);
    // The group's pattern is placed in the host's space, the one it was made in.
    cairo_set_matrix(cr, &host);
    cairo_set_source(cr, content);
    cairo_paint_with_alpha(cr, opacity * plain.alpha);
}

// `origin` is the translation from the parent's bounds coordinates to cairo's user space, kept out of
// cairo's matrix: a layer that is only moved adds its move to it and leaves the matrix alone.
void drawLayer(cairo_t* cr, const Layer& model, double parentTime, bool asMask, CGPoint origin, const KeptBox* kept) {
    const double local = layerLocalTime(model, parentTime);
    // A layer without animations shows its own values: a copy is made only of one that animates.
    std::shared_ptr<Layer> presented;
    if (model.hasAnimations()) presented = model.presentationAtLocalTime(local);
    const Layer* p = presented ? presented.get() : &model;
    double opacity = std::isfinite(p->opacity) ? std::clamp(p->opacity, 0.0, 1.0) : 1;
    if (p->hidden || opacity <= 0) return;

    // Into the layer's bounds coordinates.
    cairo_matrix_t m;
    if (!layerMatrix(*p, m)) return;
    cairo_save(cr);

    bool shadow = !asMask && p->shadowOpacity > 0 && p->shadowColor && p->shadowColor->alpha > 0;
    const auto& mask = model.mask();
    const double spread = asMask ? 0 : filterSpread(*p);
    bool group = opacity < 1 || mask || shadow || spread > 0;
    if (!group && m.xx == 1 && m.yx == 0 && m.xy == 0 && m.yy == 1) {
        drawBody(cr, model, *p, local, CGPoint{origin.x + m.x0, origin.y + m.y0}, kept);
        cairo_restore(cr);
        return;
    }
    if (origin.x != 0 || origin.y != 0) cairo_translate(cr, origin.x, origin.y);
    cairo_transform(cr, &m);
    if (!group) {
        drawBody(cr, model, *p, local, {}, kept);
        cairo_restore(cr);
        return;
    }
    const std::optional<CGRect> box = groupDrawingBox(model, *p);
    const double beyond = spread + (shadow ? shadowReach(*p) : 0);
    if (kept && box) {
        cairo_matrix_t drawn;
        cairo_get_matrix(cr, &drawn);
        if (std::isfinite(beyond) && !meets(deviceBoxOf(drawn, box->insetBy(-beyond, -beyond), {}), *kept)) {
            cairo_restore(cr);
            return;
        }
    }
    if (box && spread <= 0 && std::isfinite(beyond)) {
        // A group is as large as the clip: unclipped, a small translucent or shadowed layer of a
        // full-screen window would clear, fill and blend a picture of the whole window. The clip is
        // the box rounded out to whole device pixels, so it never thins the layer's own soft edges.
        cairo_matrix_t drawn;
        cairo_get_matrix(cr, &drawn);
        const KeptBox device = deviceBoxOf(drawn, box->insetBy(-beyond, -beyond), {});
        if (std::isfinite(device.x0 + device.y0 + device.x1 + device.y1)) {
            const double x0 = std::floor(device.x0) - 1, y0 = std::floor(device.y0) - 1;
            cairo_identity_matrix(cr);
            cairo_rectangle(cr, x0, y0, std::ceil(device.x1) + 1 - x0, std::ceil(device.y1) + 1 - y0);
            cairo_clip(cr);
            cairo_set_matrix(cr, &drawn);
        }
    }
    if (spread > 0) {
        // The group holds the layer and the margin its blur spreads into, not the whole target.
        const CGRect b = p->bounds;
        cairo_rectangle(cr, b.origin.x - spread, b.origin.y - spread, b.size.width + 2 * spread, b.size.height + 2 * spread);
        cairo_clip(cr);
    }
    cairo_push_group(cr);
    drawBody(cr, model, *p, local, {}, kept);
    cairo_pattern_t* content = cairo_pop_group(cr);
    if (spread > 0) applyFilters(cr, content, *p);
    // A shadow is cast by the masked picture, so it needs that picture as a pattern of its own; a
    // blurred layer, rare and drawn in a group already clipped to its blur's margin, keeps the mask's
    // picture too.
    std::optional<PlainShapeMask> plain;
    if (mask && !shadow && spread <= 0) plain = plainShapeMaskOf(*mask, local);
    if (plain) {
        paintThroughPlainMask(cr, content, *plain, opacity);
        cairo_pattern_destroy(content);
        cairo_restore(cr);
        return;
    }
    if (mask) {
        cairo_push_group(cr);
        drawLayer(cr, *mask, local, true, {}, kept);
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
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    if (cx1 <= cx0 || cy1 <= cy0) return;  // clipped to nothing
    // A repaint of the whole tree into the whole target culls nothing. A target clipped to a part,
    // or one that is itself a part of the tree's picture (a window repainted where it changed, into
    // a picture of that rectangle alone), keeps only that box.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const KeptBox kept = deviceBoxOf(m, CGRect(cx0, cy0, cx1 - cx0, cy1 - cy0), {});
    cairo_surface_t* target = cairo_get_target(cr);
    const KeptBox tree = deviceBoxOf(m, root.frame(), {});
    const bool whole = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE && kept.x0 <= 0 && kept.y0 <= 0 &&
                       kept.x1 >= cairo_image_surface_get_width(target) && kept.y1 >= cairo_image_surface_get_height(target) &&
                       !(kept.x0 > tree.x0 + 1 || kept.y0 > tree.y0 + 1 || kept.x1 + 1 < tree.x1 || kept.y1 + 1 < tree.y1);
    cairo_save(cr);
    drawLayer(cr, root, parentTime, false, {}, whole ? nullptr : &kept);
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
