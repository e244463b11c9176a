/*
 * Lays out attributed text with Pango and draws it with cairo. The constructor joins the runs into
 * one UTF-8 string with attributes over byte ranges, then applies width, wrapping, truncation and
 * alignment; measuring and drawing afterwards only read that layout. Shadows are kept as separate
 * byte spans, since each is painted from an image of its own glyphs before the text goes on top.
 * Every layout and font measurement uses one shared Pango context.
 */
#include "Platform/graphics/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <pango/pangocairo.h>

#include "Platform/graphics/FontLibrary.h"
#include "Platform/graphics/ShadowBlur.h"

namespace vorn {

namespace {

// One Pango context for every layout: unhinted metrics and unrounded glyph positions, so that a
// text measures the same at every scale factor and on every surface.
PangoContext* sharedContext() {
    // Built on the first call and kept for the rest of the program, so its options must be
    // complete before it is returned.
    static PangoContext* ctx = [] {
        FontLibrary::registerProjectFonts();  // before the font map reads fontconfig's set
        PangoFontMap* map = pango_cairo_font_map_new();
        PangoContext* c = pango_font_map_create_context(map);
        cairo_font_options_t* fo = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(fo, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(fo, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(fo, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(c, fo);
        cairo_font_options_destroy(fo);
        pango_context_set_round_glyph_positions(c, FALSE);
        return c;
    }();
    return ctx;
}

guint16 channel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0)); }

// `start` and `end` are byte offsets into the UTF-8 text, with `end` exclusive. The list takes
// ownership of the attribute, so callers must not free it.
void addAttr(PangoAttrList* list, PangoAttribute* a, guint start, guint end) {
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(list, a);
}

}  // namespace

TextLayout::TextLayout(const AttributedString& text, const Options& options) : width_(options.width) {
    layout_ = pango_layout_new(sharedContext());
    std::string all;
    PangoAttrList* attrs = pango_attr_list_new();
    for (const TextRun& run : text.runs()) {
        // Pango needs valid UTF-8. A repair can lengthen the text, as a bad byte becomes a
        // three-byte replacement character, so the offsets are taken from the joined string and
        // not from the run's own size.
        gchar* valid = g_utf8_make_valid(run.text.c_str(), static_cast<gssize>(run.text.size()));
        std::string piece = valid;
        g_free(valid);
        guint start = static_cast<guint>(all.size());
        all += piece;
        guint end = static_cast<guint>(all.size());
        const TextAttributes& a = run.attributes;
        PangoFontDescription* fd = pango_font_description_from_string(a.font.pangoDescription().c_str());
        addAttr(attrs, pango_attr_font_desc_new(fd), start, end);
        // The attribute holds its own copy of the description, so this one can be freed at once.
        pango_font_description_free(fd);
        Color color = a.color.value_or(Color::black());
        addAttr(attrs, pango_attr_foreground_new(channel(color.red), channel(color.green), channel(color.blue)), start, end);
        // Pango's renderer takes an alpha of 0 as not set and would draw the text opaque; 1 out of
        // 65535 is as good as invisible.
        addAttr(attrs, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(color.alpha))), start, end);
        // Pango counts in 1/1024 units, so a kern of 0.5 becomes 512. A value that is not finite
        // cannot be rounded to an integer and is left out.
        if (a.kern != 0 && std::isfinite(a.kern))
            addAttr(attrs, pango_attr_letter_spacing_new(static_cast<int>(std::lround(a.kern * PANGO_SCALE))), start, end);
        if (a.shadow && a.shadow->color.alpha > 0 && end > start) {
            // Neighbouring runs with an equal shadow share one span, so they are blurred as a
            // single shape: bytes 0–5 and 5–9 become 0–9. Empty runs and fully transparent shadows
            // make no span.
            if (!shadows_.empty() && shadows_.back().end == start && shadows_.back().shadow == *a.shadow) shadows_.back().end = end;
            else shadows_.push_back({start, end, *a.shadow});
        }
    }
    // Remembered for size(), which adds the advance after the last character.
    if (!text.runs().empty()) trailingKern_ = std::isfinite(text.runs().back().attributes.kern) ? text.runs().back().attributes.kern : 0;
    if (text.runs().empty()) {
        PangoFontDescription* fd = pango_font_description_from_string(Font().pangoDescription().c_str());
        // Even an empty text gets a font, which gives its single empty line a height.
        pango_layout_set_font_description(layout_, fd);
        pango_font_description_free(fd);
    } else {
        PangoFontDescription* fd = pango_font_description_from_string(text.runs().front().attributes.font.pangoDescription().c_str());
        pango_layout_set_font_description(layout_, fd);
        pango_font_description_free(fd);
    }
    pango_layout_set_text(layout_, all.c_str(), static_cast<int>(all.size()));
    // The layout takes its own reference to the list, so the local one is released next.
    pango_layout_set_attributes(layout_, attrs);
    pango_attr_list_unref(attrs);

    // Without a finite width, none of the options below apply: the text breaks only at its own
    // line ends and is aligned left.
    if (options.width && std::isfinite(*options.width)) {
        pango_layout_set_width(layout_, static_cast<int>(std::max(0.0, *options.width) * PANGO_SCALE));
        if (options.wraps) {
            pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
            if (options.maximumLines > 0) {
                // A negative height is a number of lines to Pango, not a distance: -3 allows three
                // lines per paragraph, with the ellipsis at the end of the last.
                pango_layout_set_height(layout_, -options.maximumLines);
                pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_END);
            }
        } else {
            // A single line: truncation, or clipping by the box when none is asked for.
            pango_layout_set_height(layout_, 0);
            PangoEllipsizeMode mode = PANGO_ELLIPSIZE_NONE;
            switch (options.truncation) {
            case TextTruncation::none: mode = PANGO_ELLIPSIZE_NONE; break;
            case TextTruncation::start: mode = PANGO_ELLIPSIZE_START; break;
            case TextTruncation::middle: mode = PANGO_ELLIPSIZE_MIDDLE; break;
            case TextTruncation::end: mode = PANGO_ELLIPSIZE_END; break;
            }
            pango_layout_set_ellipsize(layout_, mode);
            // With a width still set, Pango would wrap the line. Removing it keeps the text on one
            // line, and lineStart() then does the aligning from `width_`.
            if (mode == PANGO_ELLIPSIZE_NONE) pango_layout_set_width(layout_, -1);
        }
        // Natural, left and justified text all keep this value; justified text is stretched by the
        // separate setting below.
        PangoAlignment al = PANGO_ALIGN_LEFT;
        if (options.alignment == TextAlignment::right) al = PANGO_ALIGN_RIGHT;
        if (options.alignment == TextAlignment::center) al = PANGO_ALIGN_CENTER;
        pango_layout_set_alignment(layout_, al);
        pango_layout_set_justify(layout_, options.alignment == TextAlignment::justified);
    }
}

TextLayout::~TextLayout() {
    if (layout_) g_object_unref(layout_);
}

// Measured once and kept, which holds because the layout is not changed after the constructor.
CGSize TextLayout::size() const {
    if (size_) return *size_;
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    // Kerning is advance after every character, the last one included (as Core Text measures);
    // Pango only puts it between characters.
    double w = logical.width / double(PANGO_SCALE);
    // Three characters with a kern of 2 get 4 from Pango between them and 2 here, 6 in all. Empty,
    // multi-line and ellipsized layouts keep Pango's own width.
    if (logical.width > 0 && pango_layout_get_line_count(layout_) == 1 && !pango_layout_is_ellipsized(layout_)) w += trailingKern_;
    size_ = CGSize{w, logical.height / double(PANGO_SCALE)};
    return *size_;
}

double TextLayout::baseline() const { return pango_layout_get_baseline(layout_) / double(PANGO_SCALE); }

bool TextLayout::isTruncated() const { return pango_layout_is_ellipsized(layout_); }

// Applies where the constructor removed Pango's width. In a box of 200, a text 80 wide moves right
// by 120 when right-aligned and by 60 when centred; a text wider than the box gets a negative
// shift and overhangs on the left.
double TextLayout::lineStart(double x) const {
    // Right- or centre-aligned single lines without a set width are placed by the caller.
    if (width_ && pango_layout_get_width(layout_) < 0) {
        PangoAlignment al = pango_layout_get_alignment(layout_);
        double w = size().width;
        if (al == PANGO_ALIGN_RIGHT) x += *width_ - w;
        else if (al == PANGO_ALIGN_CENTER) x += (*width_ - w) / 2;
    }
    return x;
}

void TextLayout::draw(cairo_t* cr, CGPoint origin) const {
    // Pango keeps the context's state as it found it; only the shadows need a state of their own
    // (a save copies the clip, which is most of a small text's cost).
    const bool shadowed = !shadows_.empty();
    if (shadowed) cairo_save(cr);
    const double x = lineStart(origin.x);
    // Painted before the glyphs so that the text lies over its own shadows, and from the same
    // shifted x so that both line up.
    if (shadowed) drawShadows(cr, x, origin.y);
    cairo_move_to(cr, x, origin.y);
    pango_cairo_show_layout(cr, layout_);
    if (shadowed) cairo_restore(cr);
}

// For each span, draws the text into an image of its own with only that span visible, then hands
// the image to paintShadow. Any early return only leaves out the shadows; draw() goes on to the
// text.
void TextLayout::drawShadows(cairo_t* cr, double x, double y) const {
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The length of one user unit along x in device pixels, which stays right under rotation. Blur
    // and offset are turned into pixels with it.
    double scale = std::hypot(m.xx, m.yx);
    if (!std::isfinite(scale) || scale <= 0) return;
    PangoRectangle ink;
    pango_layout_get_extents(layout_, &ink, nullptr);
    if (ink.width <= 0 || ink.height <= 0) return;
    // The glyphs' extent in device pixels, cut to the clip widened by the farthest a shadow reaches
    // into it, so a long text in a small clip does not render off-screen glyphs.
    double reach = 0;
    // Twice the blur radius plus the offset's length, in pixels: blur 3, offset (0, 4) and scale 2
    // give (6 + 4) × 2 = 20. The largest over all spans counts, and values that are not finite are
    // passed over.
    for (const ShadowSpan& s : shadows_)
        if (double r = (std::max(0.0, s.shadow.blurRadius) * 2 + std::hypot(s.shadow.offset.width, s.shadow.offset.height)) * scale;
            std::isfinite(r))
            reach = std::max(reach, r);
    AffineTransform toDevice{m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    CGRect glyphs(x + ink.x / double(PANGO_SCALE), y + ink.y / double(PANGO_SCALE), ink.width / double(PANGO_SCALE),
                  ink.height / double(PANGO_SCALE));
    double cx0, cy0, cx1, cy1;
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    // cairo reports the clip in user units, so it is converted first; the negative inset then
    // widens it by `reach` pixels.
    CGRect clip = toDevice.apply(CGRect(cx0, cy0, cx1 - cx0, cy1 - cy0)).insetBy(-reach, -reach);
    CGRect dev = toDevice.apply(glyphs).intersection(clip);
    if (dev.isEmpty()) return;
    double dx0 = dev.minX(), dy0 = dev.minY(), dx1 = dev.maxX(), dy1 = dev.maxY();
    // Rounded outwards with one spare pixel on each side for antialiased edges: an extent from
    // 10.3 to 20.6 gives ix = 9 and w = 13.
    int ix = static_cast<int>(std::floor(dx0)) - 1, iy = static_cast<int>(std::floor(dy0)) - 1;
    int w = static_cast<int>(std::ceil(dx1)) + 1 - ix, h = static_cast<int>(std::ceil(dy1)) + 1 - iy;
    // The product is taken in double so that it cannot overflow an int. Above 64 Mi pixels, 256
    // MiB at four bytes each, no shadow is drawn.
    if (w <= 0 || h <= 0 || double(w) * h > 64.0 * 1024 * 1024) return;

    // This list still belongs to the layout and must be neither changed nor released here. Each
    // span works on a fresh copy, so what one span hides does not stay hidden for the next.
    PangoAttrList* base = pango_layout_get_attributes(layout_);
    for (const ShadowSpan& span : shadows_) {
        // The same layout with every glyph outside the span transparent: the span's glyphs keep their
        // places (shaping, kerning, wrapping) and their own alpha, which the shadow follows.
        PangoLayout* only = pango_layout_copy(layout_);
        PangoAttrList* attrs = base ? pango_attr_list_copy(base) : pango_attr_list_new();
        guint length = static_cast<guint>(std::strlen(pango_layout_get_text(layout_)));
        // `change` replaces the runs' own alpha in those ranges (an inserted one could be shadowed by them).
        auto hide = [&](guint from, guint to) {
            if (from >= to) return;
            // 1 and not 0, for the same reason as in the constructor. The list takes ownership of
            // the attribute.
            PangoAttribute* a = pango_attr_foreground_alpha_new(1);
            a->start_index = from;
            a->end_index = to;
            pango_attr_list_change(attrs, a);
        };
        hide(0, span.start);
        hide(span.end, length);
        pango_layout_set_attributes(only, attrs);
        pango_attr_list_unref(attrs);

        cairo_surface_t* glyphs = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* sub = cairo_create(glyphs);
        // The shift to the image's corner is in pixels, so it must come before the caller's matrix
        // is applied. Glyphs then fall on the same pixel fractions as in the target.
        cairo_translate(sub, -ix, -iy);
        cairo_transform(sub, &m);
        cairo_move_to(sub, x, y);
        pango_cairo_show_layout(sub, only);
        cairo_destroy(sub);
        g_object_unref(only);
        const TextShadow& s = span.shadow;
        auto finite = [](double v) { return std::isfinite(v) ? v : 0.0; };
        paintShadow(cr, glyphs, ix, iy, std::max(0.0, finite(s.blurRadius)) * scale, finite(s.offset.width) * scale,
                    finite(s.offset.height) * scale, s.color);
        cairo_surface_destroy(glyphs);
    }
}

// Ascender is positive and descender negative, both measured from the baseline.
FontMetrics TextLayout::metricsOf(const Font& font) {
    PangoFontDescription* fd = pango_font_description_from_string(font.pangoDescription().c_str());
    PangoFontMetrics* m = pango_context_get_metrics(sharedContext(), fd, nullptr);
    FontMetrics out;
    out.ascender = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    out.descender = -pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    double height = pango_font_metrics_get_height(m) / double(PANGO_SCALE);
    // What the line height leaves beyond ascent and descent: height 15, ascender 10 and descender
    // -3 give 2. A font that reports no height gets 0 and not a negative value.
    out.leading = std::max(0.0, height - (out.ascender - out.descender));
    pango_font_metrics_unref(m);

    // Cap and x heights from the ink of "H" and "x".
    auto inkHeight = [&](const char* s) {
        PangoLayout* l = pango_layout_new(sharedContext());
        pango_layout_set_font_description(l, fd);
        pango_layout_set_text(l, s, -1);
        PangoRectangle ink;
        pango_layout_get_extents(l, &ink, nullptr);
        g_object_unref(l);
        return ink.height / double(PANGO_SCALE);
    };
    out.capHeight = inkHeight("H");
    out.xHeight = inkHeight("x");
    pango_font_description_free(fd);
    return out;
}

}  // namespace vorn
