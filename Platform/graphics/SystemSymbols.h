#pragma once
// A small set of built-in vector glyphs standing in for the system symbol images the application
// names ("mic.fill", "gearshape", "xmark"…). They are template images: drawn in one colour.
// Any other name is a plain "no such symbol" refusal, as NSImage(systemSymbolName:) answers nil.
#include <string>
#include <vector>

#include "Platform/graphics/GraphicsContext.h"
#include "Platform/graphics/Image.h"
#include "VornCore/Result.h"

namespace vorn {

namespace SystemSymbols {

const std::vector<std::string>& names();
bool exists(const std::string& name);

// Draws the glyph fitted into `rect` (kept square, centred).
Result<void, std::string> draw(GraphicsContext& ctx, const std::string& name, const Rect& rect, const Color& color);

// An image of `pointSize` × `pointSize` points at `scale` pixels per point.
Result<Image, std::string> image(const std::string& name, double pointSize, const Color& color = Color::black(),
                                 double scale = 2);

}  // namespace SystemSymbols

}  // namespace vorn
