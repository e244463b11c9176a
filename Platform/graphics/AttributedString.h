#pragma once
// Text with attributes in the manner of NSAttributedString: runs of text, each with a font, a colour
// and a kern (extra advance after every character, in points).
#include <string>
#include <vector>

#include "Platform/graphics/Color.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/Geometry.h"

namespace vorn {

struct TextAttributes {
    Font font;
    Color color = Color::black();
    double kern = 0;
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
    Size size() const;
    double width() const { return size().width; }

    friend bool operator==(const AttributedString&, const AttributedString&) = default;

private:
    std::vector<TextRun> runs_;
};

}  // namespace vorn
