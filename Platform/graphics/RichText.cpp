/*
 * Lays paragraphs out one below another with Pango and keeps each finished layout with its
 * position, so drawing, hit testing and range queries only read what the constructor measured. Two
 * kinds of offset meet here: Pango counts UTF-8 bytes within one paragraph, while callers count
 * UTF-16 units over the whole text. Placed converts between them from its own start offset.
 * Background boxes in draw come from rects, so they follow the same line geometry as a caller's
 * range query. The layouts share one Pango context.
 */
#include "Platform/graphics/RichText.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <pango/pangocairo.h>

#include "Platform/graphics/FontLibrary.h"

namespace vorn {

namespace {

// Built on the first call and kept for the rest of the process. The project's fonts are registered
// before the font map is created.
PangoContext* richContext() {
    static PangoContext* ctx = [] {
        FontLibrary::registerProjectFonts();
        PangoFontMap* map = pango_cairo_font_map_new();
        PangoContext* c = pango_font_map_create_context(map);
        cairo_font_options_t* fo = cairo_font_options_create();
        // Without hinting and metric rounding the glyph advances stay fractional, so line breaks
        // do not depend on a pixel grid.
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

// Pango colours are 16-bit: 0.5 becomes 32768. The clamp keeps values outside 0 to 1 from wrapping
// in the cast.
guint16 channel(double v) { return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0)); }

// The range is in UTF-8 bytes, `end` excluded. The list takes ownership of the attribute, so
// callers must not free it.
void addAttr(PangoAttrList* list, PangoAttribute* a, guint start, guint end) {
    a->start_index = start;
    a->end_index = end;
    pango_attr_list_insert(list, a);
}

// The caller owns the result and must free it.
PangoFontDescription* description(const Font& font, bool italic) {
    PangoFontDescription* fd = pango_font_description_from_string(font.pangoDescription().c_str());
    if (italic) pango_font_description_set_style(fd, PANGO_STYLE_ITALIC);
    return fd;
}

// Counts lead bytes only, and a four-byte character as two units, its surrogate pair. Characters
// of one, two and four bytes in a row are 7 bytes and give 1 + 1 + 2 = 4.
std::int32_t utf16Length(const char* s, std::size_t bytes) {
    std::int32_t n = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

void setColour(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

}  // namespace

// One laid-out paragraph: its Pango layout at its place, the UTF-16 offset of its first character
// and, for table cells, the cell's box.
struct RichTextLayout::Placed {
    // An owned reference, released by the destructor.
    PangoLayout* layout = nullptr;
    std::string text;
    double x = 0, y = 0;
    std::int32_t start = 0;
    struct Span {
        guint begin, end;
        Color colour;
    };
    // Spans are byte ranges of `text`, not UTF-16 offsets; draw converts them.
    std::vector<Span> backgrounds;
    std::optional<CGRect> cellBox;
    std::optional<RichCell> cell;
    ~Placed() {
        if (layout) g_object_unref(layout);
    }
    std::int32_t offsetOf(int byteIndex) const {
        return start + utf16Length(text.data(), static_cast<std::size_t>(std::clamp<int>(byteIndex, 0, static_cast<int>(text.size()))));
    }
    // The inverse of offsetOf. Offsets before the paragraph give 0, those past it the text's size,
    // and one inside a surrogate pair moves on to the next character. With start 10 and a
    // one-byte, a four-byte and a one-byte character, offset 12 gives byte 5.
    int byteOf(std::int32_t offset) const {
        std::int32_t n = start;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if ((c & 0xC0) == 0x80) continue;
            if (n >= offset) return static_cast<int>(i);
            n += c >= 0xF0 ? 2 : 1;
        }
        return static_cast<int>(text.size());
    }
    // The logical extents include the line height of an empty text, so an empty paragraph still
    // takes up room.
    double height() const {
        PangoRectangle logical;
        pango_layout_get_extents(layout, nullptr, &logical);
        return logical.height / double(PANGO_SCALE);
    }
};

RichTextLayout::RichTextLayout(std::vector<RichParagraph> paragraphs, double width) : width_(std::max(0.0, width)) {
    double y = 0;
    std::int32_t offset = 0;
    // Table rows wait until the whole row is known: its height is its tallest cell.
    std::vector<Placed*> row;
    double rowPadding = 0;
    // Gives the waiting cells their common height and moves `y` below them. Texts 18 and 36 high
    // with padding 4 make a row of 36 + 8 = 44. Calling it with no cells waiting changes nothing.
    auto finishRow = [&] {
        if (row.empty()) return;
        double tallest = 0;
        for (Placed* p : row) tallest = std::max(tallest, p->height());
        const double h = tallest + 2 * rowPadding;
        for (Placed* p : row) {
            p->cellBox->size.height = h;
            p->cellBox->origin.y = y;
            p->y = y + p->cell->padding;
        }
        y += h;
        row.clear();
    };
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        const RichParagraph& para = paragraphs[i];
        auto placed = std::make_unique<Placed>();
        PangoAttrList* attrs = pango_attr_list_new();
        for (const RichRun& run : para.runs) {
            // Invalid bytes are replaced, which can change the length. The attribute range is
            // therefore measured on `placed->text` and not on the run's own text.
            gchar* valid = g_utf8_make_valid(run.text.c_str(), static_cast<gssize>(run.text.size()));
            const std::string piece = valid;
            g_free(valid);
            const auto begin = static_cast<guint>(placed->text.size());
            placed->text += piece;
            const auto end = static_cast<guint>(placed->text.size());
            PangoFontDescription* fd = description(run.font, run.italic);
            addAttr(attrs, pango_attr_font_desc_new(fd), begin, end);
            pango_font_description_free(fd);
            addAttr(attrs, pango_attr_foreground_new(channel(run.color.red), channel(run.color.green), channel(run.color.blue)), begin, end);
            // Pango takes an alpha of 0 as unset and would paint the run opaque; 1 of 65535 is
            // invisible in practice.
            addAttr(attrs, pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(run.color.alpha))), begin, end);
            if (run.kern != 0 && std::isfinite(run.kern))
                addAttr(attrs, pango_attr_letter_spacing_new(static_cast<int>(std::lround(run.kern * PANGO_SCALE))), begin, end);
            if (run.underline) {
                addAttr(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), begin, end);
                const Color& u = *run.underline;
                addAttr(attrs, pango_attr_underline_color_new(channel(u.red), channel(u.green), channel(u.blue)), begin, end);
            }
            if (run.strikethrough) addAttr(attrs, pango_attr_strikethrough_new(TRUE), begin, end);
            // Kept apart from the Pango attributes because draw fills these itself and may stretch
            // the last box to the container's edge.
            if (run.background && end > begin) placed->backgrounds.push_back({begin, end, *run.background});
        }
        placed->layout = pango_layout_new(richContext());
        // The first run's font is the layout's base font. It sets the line height where no
        // attribute covers any text, as in an empty paragraph.
        PangoFontDescription* fd = description(para.runs.empty() ? Font::system(13) : para.runs.front().font,
                                               !para.runs.empty() && para.runs.front().italic);
        pango_layout_set_font_description(placed->layout, fd);
        pango_font_description_free(fd);
        pango_layout_set_text(placed->layout, placed->text.c_str(), static_cast<int>(placed->text.size()));
        pango_layout_set_attributes(placed->layout, attrs);
        // The layout holds its own reference to the list.
        pango_attr_list_unref(attrs);
        // Breaks between words, and inside a word only when it does not fit on a line.
        pango_layout_set_wrap(placed->layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_spacing(placed->layout, static_cast<int>(std::lround(para.lineSpacing * PANGO_SCALE)));
        placed->start = offset;
        // The extra unit is the paragraph break: after 5 units starting at 0, the next paragraph
        // starts at 6.
        offset += utf16Length(placed->text.data(), placed->text.size()) + 1;

        if (para.cell) {
            const RichCell& cell = *para.cell;
            // Column 0 is what opens a new row; the cell's `row` field is not consulted.
            if (cell.column == 0) finishRow();
            const double columnW = width_ / std::max(1, cell.columns);
            // At width 400 with 4 columns and padding 4, a column is 100 wide, its text wraps at
            // 92, and column 2 has its text at x 204. The minimum of 1 matters because Pango reads
            // a width of -1 as no wrapping.
            const double inner = std::max(1.0, columnW - 2 * cell.padding);
            pango_layout_set_width(placed->layout, static_cast<int>(inner * PANGO_SCALE));
            placed->cell = cell;
            // The top and height are provisional until finishRow sets them.
            placed->cellBox = CGRect{{columnW * cell.column, y}, {columnW, 0}};
            placed->x = columnW * cell.column + cell.padding;
            rowPadding = cell.padding;
            // The raw pointer stays valid when the unique_ptr moves into `placed_`, since the
            // object itself does not move.
            row.push_back(placed.get());
        } else {
            // A waiting table row must be closed before `y` is read, or this paragraph would land
            // on top of it.
            finishRow();
            const double hang = std::clamp(para.headIndent, 0.0, width_);
            pango_layout_set_width(placed->layout, static_cast<int>(std::max(1.0, width_) * PANGO_SCALE));
            // A negative indent is Pango's hanging form: the first line starts at 0 and the
            // wrapped ones `hang` further in.
            if (hang > 0) pango_layout_set_indent(placed->layout, -static_cast<int>(hang * PANGO_SCALE));
            placed->x = 0;
            placed->y = y;
            y += placed->height();
            // The spacing after the last paragraph is not part of the used rectangle.
            if (i + 1 < paragraphs.size()) y += para.spacing;
        }
        placed_.push_back(std::move(placed));
    }
    // A table at the very end has no later paragraph to close its last row.
    finishRow();
    height_ = y;
}

RichTextLayout::~RichTextLayout() = default;

void RichTextLayout::draw(cairo_t* cr, CGPoint origin, double top, double bottom) const {
    for (const auto& p : placed_) {
        const double h = p->cellBox ? p->cellBox->size.height : p->height();
        const double boxTop = p->cellBox ? p->cellBox->origin.y : p->y;
        // The band is compared in layout coordinates, before `origin` is added. A paragraph that
        // is partly inside is drawn whole.
        if (boxTop + h < top || boxTop > bottom) continue;
        cairo_save(cr);
        if (p->cellBox && p->cell) {
            const CGRect b{{origin.x + p->cellBox->origin.x, origin.y + p->cellBox->origin.y}, p->cellBox->size};
            if (p->cell->fill) {
                setColour(cr, *p->cell->fill);
                cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
                cairo_fill(cr);
            }
            setColour(cr, p->cell->border);
            cairo_set_line_width(cr, p->cell->borderWidth);
            cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
            cairo_stroke(cr);
        }
        for (const Placed::Span& span : p->backgrounds) {
            std::vector<CGRect> boxes = rects(p->offsetOf(static_cast<int>(span.begin)),
                                              p->offsetOf(static_cast<int>(span.end)) - p->offsetOf(static_cast<int>(span.begin)));
            // A background reaching the paragraph's end runs on to the container's edge, as the
            // background of a line's break does in a text view.
            if (!boxes.empty() && span.end >= p->text.size())
                boxes.back().size.width = std::max(boxes.back().size.width, width_ - boxes.back().origin.x);
            for (const CGRect& r : boxes) {
                setColour(cr, span.colour);
                cairo_rectangle(cr, origin.x + r.origin.x, origin.y + r.origin.y, r.size.width, r.size.height);
                cairo_fill(cr);
            }
        }
        cairo_move_to(cr, origin.x + p->x, origin.y + p->y);
        pango_cairo_show_layout(cr, p->layout);
        cairo_restore(cr);
    }
}

std::optional<std::int32_t> RichTextLayout::characterAt(CGPoint point) const {
    for (const auto& p : placed_) {
        const double lx = point.x - p->x, ly = point.y - p->y;
        if (ly < 0 || ly > p->height() || p->text.empty()) continue;
        // `trailing` tells which half of the character was hit. It is ignored, so the right half
        // still reports the character under the point.
        int index = 0, trailing = 0;
        // A miss moves on to the next paragraph instead of ending the search, because cells of one
        // row share the same heights.
        if (!pango_layout_xy_to_index(p->layout, static_cast<int>(lx * PANGO_SCALE), static_cast<int>(ly * PANGO_SCALE), &index,
                                      &trailing))
            continue;
        return p->offsetOf(index);
    }
    return std::nullopt;
}

// Gives one box for each line that the range touches, in layout coordinates, going through every
// paragraph it overlaps.
std::vector<CGRect> RichTextLayout::rects(std::int32_t start, std::int32_t length) const {
    std::vector<CGRect> out;
    const std::int32_t end = start + length;
    for (const auto& p : placed_) {
        const std::int32_t pEnd = p->offsetOf(static_cast<int>(p->text.size()));
        // The `+ 1` counts the paragraph break, so a range holding only the break still gives a
        // box of zero width at the end of the text.
        if (end <= p->start || start >= pEnd + 1) continue;
        const int b0 = p->byteOf(std::max(start, p->start));
        const int b1 = p->byteOf(std::min(end, pEnd));
        PangoLayoutIter* it = pango_layout_get_iter(p->layout);
        do {
            PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
            const int ls = line->start_index, le = line->start_index + line->length;
            // In this loop `continue` jumps to the condition below, which advances the iterator. A
            // non-empty line that ends just where a non-empty range begins is left out.
            if (le < b0 || ls > b1 || (le == b0 && line->length > 0 && b0 != b1)) continue;
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            int x0 = 0, x1 = 0;
            pango_layout_line_index_to_x(line, std::max(ls, b0), 0, &x0);
            pango_layout_line_index_to_x(line, std::min(le, b1), 0, &x1);
            x0 += logical.x;  // the line's own start: an indented or hanging line begins further in
            x1 += logical.x;
            // In right-to-left text x falls as the index grows, hence the minimum and the absolute
            // difference.
            out.push_back(CGRect{{p->x + std::min(x0, x1) / double(PANGO_SCALE), p->y + logical.y / double(PANGO_SCALE)},
                                 {std::abs(x1 - x0) / double(PANGO_SCALE), logical.height / double(PANGO_SCALE)}});
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
    }
    return out;
}

}  // namespace vorn
