#pragma once
// Paragraph text in the manner of an NSTextStorage with its layout manager and container: paragraphs
// of attributed runs (font and its italic variant, colour, kern, background colour, underline,
// strike-through) with a hanging indent, paragraph and line spacing, and text-table cells laid out
// as columns sharing the width with borders, padding and a header fill. Laid out with Pango at a container width; answers
// the used height, the character under a point and the rectangles of a character range, and draws
// the part of the text within a vertical band. Character offsets are UTF-16 units of the whole text,
// paragraph breaks counted as one unit each.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Color.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/Geometry.h"

typedef struct _cairo cairo_t;

namespace vorn {

struct RichRun {
    std::string text;  // UTF-8, no line breaks
    Font font;
    bool italic = false;
    Color color = Color::black();
    double kern = 0;
    std::optional<Color> background;
    std::optional<Color> underline;
    bool strikethrough = false;
};

struct RichCell {
    int row = 0;
    int column = 0;
    int columns = 1;
    double padding = 4;
    double borderWidth = 0.75;
    Color border = Color::black();
    std::optional<Color> fill;
};

struct RichParagraph {
    std::vector<RichRun> runs;
    double headIndent = 0;  // wrapped lines start here; the first line at 0
    double spacing = 0;     // after the paragraph
    double lineSpacing = 0;
    std::optional<RichCell> cell;
};

class RichTextLayout {
public:
    RichTextLayout(std::vector<RichParagraph> paragraphs, double width);
    ~RichTextLayout();
    RichTextLayout(const RichTextLayout&) = delete;
    RichTextLayout& operator=(const RichTextLayout&) = delete;

    double width() const { return width_; }
    // The height of the used rectangle.
    double height() const { return height_; }
    // Draws backgrounds, then glyphs, of the paragraphs that reach into [top, bottom] (layout
    // coordinates), the layout's origin at `origin`.
    void draw(cairo_t* cr, CGPoint origin, double top, double bottom) const;
    // The character under a point in layout coordinates; none outside every line's glyphs.
    std::optional<std::int32_t> characterAt(CGPoint point) const;
    // The line rectangles covering [start, start + length).
    std::vector<CGRect> rects(std::int32_t start, std::int32_t length) const;

private:
    struct Placed;
    std::vector<std::unique_ptr<Placed>> placed_;
    double width_ = 0;
    double height_ = 0;
};

}  // namespace vorn
