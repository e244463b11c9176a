#pragma once
// A message's text as the bubble shows it: inline Markdown styled (bold, italic, code one point
// smaller in the monospaced face, strike-through), links clickable only for safe schemes, a faint
// " ↗host" after a link whose label hides where it goes, and bare web and mail addresses linked.
// The result is paragraphs for a RichTextLayout and the link spans over them. Main thread.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/RichText.h"

namespace vorn::MessageText {

struct Styled {
    std::vector<RichParagraph> paragraphs;
    struct Link {
        // UTF-16 units of the whole text, a line break counting one (RichTextLayout's offsets).
        std::int32_t start = 0, length = 0;
        std::string url;
        bool operator==(const Link&) const = default;
    };
    std::vector<Link> links;
    std::string plain;  // the whole text, host notes included
    bool empty() const { return plain.empty(); }
    // The link under a character offset, or none.
    const Link* linkAt(std::int32_t offset) const;
};

// With a link colour, linked text is drawn in it and underlined (how a bubble shows links).
Styled attributed(const std::string& text, const Color& colour, double size,
                  const std::optional<Color>& linkColour = std::nullopt);
// The cassette look's treatment: proportional faces become the monospaced face, 8 % smaller.
Styled crt(Styled text);

}  // namespace vorn::MessageText
