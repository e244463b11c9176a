#pragma once
// Text with attributes in the manner of NSAttributedString: runs of text, each with a font, a colour
// (none: drawn black), a kern (extra advance after every character, in points) and a shadow.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/graphics/Color.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/Geometry.h"

namespace vorn {

// The shadow cast by a run's glyphs: offset in points (x right, y down), blur radius in points.
struct TextShadow {
    CGSize offset;
    double blurRadius = 0;
    Color color = Color::black().withAlpha(1.0 / 3);
    friend bool operator==(const TextShadow&, const TextShadow&) = default;
};

struct TextAttributes {
    TextAttributes() = default;
    TextAttributes(Font font, std::optional<Color> color = std::nullopt, double kern = 0, std::optional<TextShadow> shadow = std::nullopt)
        : font(std::move(font)), color(color), kern(kern), shadow(shadow) {}

    Font font;
    std::optional<Color> color;  // none: the text is drawn black
    double kern = 0;
    std::optional<TextShadow> shadow;
    friend bool operator==(const TextAttributes&, const TextAttributes&) = default;
};

struct TextRun {
    std::string text;  // UTF-8
    TextAttributes attributes;
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

class AttributedString {
public:
    AttributedString() = default;
    AttributedString(std::string text, TextAttributes attributes);

    void append(std::string text, TextAttributes attributes);
    void append(const AttributedString& other);

    bool isEmpty() const;
    std::string string() const;
    const std::vector<TextRun>& runs() const { return runs_; }
    // Typographic size of the text on one line: advance width with kerning, and line height.
    CGSize size() const;
    double width() const { return size().width; }

    friend bool operator==(const AttributedString&, const AttributedString&) = default;

private:
    std::vector<TextRun> runs_;
};

}  // namespace vorn
