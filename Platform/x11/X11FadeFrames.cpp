#include "Platform/x11/X11FadeFrames.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "Platform/x11/X11PictureDifference.h"

namespace vorn {

namespace {

// More parts than a window marks apart from one another (it joins them past a handful): a window
// whose parts keep changing starts again rather than holding pictures without end.
constexpr size_t kMostFadeParts = 32;

const uint32_t* pixelsOf(const Bitmap& b) {
    return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b.surface()));
}
int strideOf(const Bitmap& b) { return cairo_image_surface_get_stride(b.surface()) / 4; }

// One premultiplied pixel `weight` (in 65536ths) of the way from `a` to `b`, each byte rounded to the
// nearest level.
uint32_t mix(uint32_t a, uint32_t b, int32_t weight) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t x = int32_t((a >> shift) & 0xff), y = int32_t((b >> shift) & 0xff);
        out |= uint32_t(x + (((y - x) * weight + 32768) >> 16)) << shift;
    }
    return out;
}

// The same for the pixels of a row, two bytes of each pixel at a time in 16-bit lanes, the weight in
// 256ths (a level at most from the exact blend): the edges of what fades, on every frame.
void mixRow(uint32_t* out, const uint32_t* a, const uint32_t* b, int n, uint32_t weight) {
    const uint32_t rest = 256 - weight;
    for (int x = 0; x < n; ++x) {
        const uint32_t p = a[x], q = b[x];
        if (p == q) {
            out[x] = p;
            continue;
        }
        const uint32_t even = (((p & 0xff00ffu) * rest + (q & 0xff00ffu) * weight + 0x800080u) >> 8) & 0xff00ffu;
        const uint32_t odd = (((p >> 8) & 0xff00ffu) * rest + ((q >> 8) & 0xff00ffu) * weight + 0x800080u) & 0xff00ff00u;
        out[x] = even | odd;
    }
}

// Whether every pixel of `box` in the picture holds `value`.
bool allOf(const Bitmap& picture, const PixelBox& box, uint32_t value) {
    const uint32_t* p = pixelsOf(picture);
    const int stride = strideOf(picture);
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            if (p[size_t(y) * size_t(stride) + size_t(x)] != value) return false;
    return true;
}

}  // namespace

std::optional<X11FadeFrames::Ends> X11FadeFrames::makeEnds(const Pixels& ring, const Pixels& area, Bitmap from, Bitmap to) {
    const int w = ring.x1 - ring.x0, h = ring.y1 - ring.y0;
    if (!from.isValid() || !to.isValid() || from.width() != w || from.height() != h || to.width() != w || to.height() != h)
        return std::nullopt;
    cairo_surface_flush(from.surface());
    cairo_surface_flush(to.surface());
    Ends e{ring, area, std::move(from), std::move(to), {}, {}, {}, false, 0, std::nullopt};
    // Where the ends differ within the area (in the ends' pixels), and of that what is flat in both.
    const int ax = area.x0 - ring.x0, ay = area.y0 - ring.y0;
    const PictureDifference differ = differenceOf(e.from, ax, ay, e.to, ax, ay, area.x1 - area.x0, area.y1 - area.y0);
    if (differ.empty()) return e;
    e.alpha = differ.alpha;
    e.box = {differ.x0 + ring.x0, differ.y0 + ring.y0, differ.x1 + ring.x0, differ.y1 + ring.y0};
    for (const CGRect& r : differ.rectangles()) {
        const PixelBox part{int(r.minX()), int(r.minY()), int(r.width()), int(r.height())};
        FlatSplit split = splitFlatRuns(pixelsOf(e.from), strideOf(e.from), part);
        for (const FlatFill& f : split.fills) {
            // Flat at the start; flat at the end too, or it goes as image data.
            const uint32_t end = pixelsOf(e.to)[size_t(f.box.y) * size_t(strideOf(e.to)) + size_t(f.box.x)];
            if (allOf(e.to, f.box, end)) e.flats.push_back({f.box, f.value, end});
            else split.images.push_back(f.box);
        }
        e.images.insert(e.images.end(), split.images.begin(), split.images.end());
        e.pixels += uint64_t(part.w) * uint64_t(part.h);
    }
    // Into the window's pixels.
    for (Flat& f : e.flats) f.box.x += ring.x0, f.box.y += ring.y0;
    for (PixelBox& b : e.images) b.x += ring.x0, b.y += ring.y0;
    return e;
}

std::optional<X11FadeFrames::Frame> X11FadeFrames::frame(Bitmap& shown, const LayerDamage::LinearFade& fade,
                                                         uint64_t generation, const Pixels& ring, const Pixels& area,
                                                         double mediaTime, const Draw& draw, uint64_t& drawn) {
    if (fade_ != fade || generation_ != generation || ends_.size() >= kMostFadeParts) {
        settle(shown);
        ends_.clear();
        fade_ = fade;
        generation_ = generation;
    }
    auto ends = std::find_if(ends_.begin(), ends_.end(), [&](const Ends& e) { return e.ring == ring && e.area == area; });
    if (ends == ends_.end()) {
        Bitmap from = draw(fade.from), to = draw(fade.to);
        drawn += 2 * uint64_t(ring.x1 - ring.x0) * uint64_t(ring.y1 - ring.y0);
        std::optional<Ends> made = makeEnds(ring, area, std::move(from), std::move(to));
        if (!made) return std::nullopt;
        ends_.push_back(std::move(*made));
        ends = ends_.end() - 1;
    }
    Frame out;
    if (ends->pixels == 0) return out;
    out.box = ends->box;
    out.alpha = ends->alpha;
    out.pixels = ends->pixels;
    const auto weight = int32_t(std::lround(fade.weight(mediaTime) * 65536));
    cairo_surface_t* target = shown.surface();
    cairo_surface_flush(target);
    auto* picture = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target));
    const size_t stride = size_t(cairo_image_surface_get_stride(target) / 4);
    // One value for each flat piece, written into the picture when it is read; the rest pixel by pixel.
    out.pieces.fills.reserve(ends->flats.size());
    for (const Flat& f : ends->flats) out.pieces.fills.push_back({f.box, mix(f.from, f.to, weight)});
    ends->unsettled = weight;
    const uint32_t* a = pixelsOf(ends->from);
    const uint32_t* b = pixelsOf(ends->to);
    const size_t sa = size_t(strideOf(ends->from)), sb = size_t(strideOf(ends->to));
    for (const PixelBox& box : ends->images) {
        for (int y = box.y; y < box.y + box.h; ++y) {
            uint32_t* o = picture + size_t(y) * stride + size_t(box.x);
            const uint32_t* ra = a + size_t(y - ring.y0) * sa + size_t(box.x - ring.x0);
            const uint32_t* rb = b + size_t(y - ring.y0) * sb + size_t(box.x - ring.x0);
            mixRow(o, ra, rb, box.w, uint32_t((weight + 128) >> 8));
        }
    }
    out.pieces.images = ends->images;
    cairo_surface_mark_dirty_rectangle(target, out.box.x0, out.box.y0, out.box.x1 - out.box.x0, out.box.y1 - out.box.y0);
    return out;
}

void X11FadeFrames::settle(Bitmap& shown) {
    cairo_surface_t* target = shown.surface();
    if (!target) return;
    bool flushed = false;
    for (Ends& e : ends_) {
        if (!e.unsettled) continue;
        if (!flushed) cairo_surface_flush(target);
        flushed = true;
        auto* picture = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target));
        const size_t stride = size_t(cairo_image_surface_get_stride(target) / 4);
        for (const Flat& f : e.flats) {
            const uint32_t value = mix(f.from, f.to, *e.unsettled);
            for (int y = f.box.y; y < f.box.y + f.box.h; ++y)
                std::fill_n(picture + size_t(y) * stride + size_t(f.box.x), f.box.w, value);
        }
        e.unsettled.reset();
        cairo_surface_mark_dirty_rectangle(target, e.box.x0, e.box.y0, e.box.x1 - e.box.x0, e.box.y1 - e.box.y0);
    }
}

void X11FadeFrames::forget() {
    ends_.clear();
    fade_.reset();
}

}  // namespace vorn
