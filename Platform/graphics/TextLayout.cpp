#include "Platform/graphics/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <pango/pangocairo.h>

namespace vorn {

namespace {

// One Pango context for every layout: unhinted metrics and unrounded glyph positions, so that a
// text measures the same at every scale factor and on every surface.
PangoContext* sharedContext() {
    static PangoContext* ctx = [] {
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
        gchar* valid = g_utf8_make_valid(run.text.c_str(), static_cast<gssize>(run.text.size()));
        std::string piece = valid;
        g_free(valid);
        guint start = static_cast<guint>(all.size());
        all += piece;
        guint end = static_cast<guint>(all.size());
        const TextAttributes& a = run.attributes;
        PangoFontDescription* fd = pango_font_description_from_string(a.font.pangoDescription().c_str());
        addAttr(attrs, pango_attr_font_desc_new(fd), start, end);
        pango_font_description_free(fd);
        addAttr(attrs, pango_attr_foreground_new(channel(a.color.red), channel(a.color.green), channel(a.color.blue)), start, end);
        addAttr(attrs, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(a.color.alpha))), start, end);
        if (a.kern != 0 && std::isfinite(a.kern))
            addAttr(attrs, pango_attr_letter_spacing_new(static_cast<int>(std::lround(a.kern * PANGO_SCALE))), start, end);
    }
    if (!text.runs().empty()) trailingKern_ = std::isfinite(text.runs().back().attributes.kern) ? text.runs().back().attributes.kern : 0;
    if (text.runs().empty()) {
        PangoFontDescription* fd = pango_font_description_from_string(Font().pangoDescription().c_str());
        pango_layout_set_font_description(layout_, fd);
        pango_font_description_free(fd);
    } else {
        PangoFontDescription* fd = pango_font_description_from_string(text.runs().front().attributes.font.pangoDescription().c_str());
        pango_layout_set_font_description(layout_, fd);
        pango_font_description_free(fd);
    }
    pango_layout_set_text(layout_, all.c_str(), static_cast<int>(all.size()));
    pango_layout_set_attributes(layout_, attrs);
    pango_attr_list_unref(attrs);

    if (options.width && std::isfinite(*options.width)) {
        pango_layout_set_width(layout_, static_cast<int>(std::max(0.0, *options.width) * PANGO_SCALE));
        if (options.wraps) {
            pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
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
            if (mode == PANGO_ELLIPSIZE_NONE) pango_layout_set_width(layout_, -1);
        }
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

Size TextLayout::size() const {
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    // Kerning is advance after every character, the last one included (as Core Text measures);
    // Pango only puts it between characters.
    double w = logical.width / double(PANGO_SCALE);
    if (logical.width > 0 && pango_layout_get_line_count(layout_) == 1 && !pango_layout_is_ellipsized(layout_)) w += trailingKern_;
    return {w, logical.height / double(PANGO_SCALE)};
}

double TextLayout::baseline() const { return pango_layout_get_baseline(layout_) / double(PANGO_SCALE); }

bool TextLayout::isTruncated() const { return pango_layout_is_ellipsized(layout_); }

void TextLayout::draw(cairo_t* cr, Point origin) const {
    cairo_save(cr);
    double x = origin.x;
    // Right- or centre-aligned single lines without a set width are placed by the caller.
    if (width_ && pango_layout_get_width(layout_) < 0) {
        PangoAlignment al = pango_layout_get_alignment(layout_);
        double w = size().width;
        if (al == PANGO_ALIGN_RIGHT) x += *width_ - w;
        else if (al == PANGO_ALIGN_CENTER) x += (*width_ - w) / 2;
    }
    cairo_move_to(cr, x, origin.y);
    pango_cairo_show_layout(cr, layout_);
    cairo_restore(cr);
}

FontMetrics TextLayout::metricsOf(const Font& font) {
    PangoFontDescription* fd = pango_font_description_from_string(font.pangoDescription().c_str());
    PangoFontMetrics* m = pango_context_get_metrics(sharedContext(), fd, nullptr);
    FontMetrics out;
    out.ascender = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    out.descender = -pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    double height = pango_font_metrics_get_height(m) / double(PANGO_SCALE);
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
