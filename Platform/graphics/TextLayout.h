#pragma once
// Lays out attributed text with Pango: one line (optionally truncated to a width) or wrapped lines,
// aligned in a box. Used to measure and draw text; metrics are independent of the device scale.
#include <optional>
#include <vector>

#include "Platform/graphics/AttributedString.h"

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace vorn {

enum class TextAlignment { natural, left, right, center, justified };
enum class TextTruncation { none, start, middle, end };

class TextLayout {
public:
    struct Options {
        std::optional<double> width;  // box width; none: as wide as the text
        TextAlignment alignment = TextAlignment::natural;
        TextTruncation truncation = TextTruncation::none;
        bool wraps = false;
        // Wrapped text: at most this many lines, the last one truncated at the tail; 0: no limit.
        int maximumLines = 0;
        bool operator==(const Options&) const = default;
    };

    explicit TextLayout(const AttributedString& text, const Options& options);
    explicit TextLayout(const AttributedString& text) : TextLayout(text, Options{}) {}
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // CGSize of the laid-out text; for a single line, its advance width and line height.
    CGSize size() const;
    // Distance from the top of the box to the first baseline.
    double baseline() const;
    bool isTruncated() const;
    // Draws with the box's top-left corner at `origin` (in the context's user space).
    void draw(cairo_t* cr, CGPoint origin) const;

    static FontMetrics metricsOf(const Font& font);

private:
    struct ShadowSpan {
        unsigned start = 0, end = 0;  // byte range in the layout's text
        TextShadow shadow;
    };
    // Paints the shadows of the shadowed runs under the text whose line box starts at (x, y).
    void drawShadows(cairo_t* cr, double x, double y) const;
    // Where draw() puts the first line's left edge: right- and centre-aligned single lines without a
    // set width are placed here.
    double lineStart(double x) const;

    PangoLayout* layout_ = nullptr;
    std::vector<ShadowSpan> shadows_;
    double trailingKern_ = 0;
    std::optional<double> width_;
    // The layout never changes after it is made: its size is measured once.
    mutable std::optional<CGSize> size_;
};

}  // namespace vorn
