#pragma once
// The transcript renderers' styled text made concrete for drawing: roles resolved against the
// current theme (accents, palette, the display face; monospaced faces in the cassette look) and cut
// into the paragraphs the rich text layout takes.
#include <vector>

#include "Platform/graphics/Color.h"
#include "Platform/graphics/Font.h"
#include "Platform/graphics/RichText.h"
#include "VornCore/agenttile/StyledText.h"

namespace vorn::StreamText {

Font font(const Face& face);
Color colour(const Tint& tint);
std::vector<RichParagraph> paragraphs(const StyledText& text);

}  // namespace vorn::StreamText
