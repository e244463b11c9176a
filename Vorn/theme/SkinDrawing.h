#pragma once
// Where the theme's plain numbers meet the drawing layer: its colours, rectangles and outlines
// turned into platform colours, rectangles and paths, and back.
#include "Platform/graphics/Color.h"
#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/Path.h"
#include "VornCore/theme/SRGBColour.h"
#include "VornCore/theme/SkinShapes.h"

namespace vorn {

inline Color toColor(const SRGBColour& c) { return Color::rgb(c.r, c.g, c.b, c.a); }
inline SRGBColour toSRGB(const Color& c) { return SRGBColour{c.red, c.green, c.blue, c.alpha}; }
inline CGRect toCGRect(const Rect& r) { return CGRect(r.x, r.y, r.w, r.h); }
inline Rect toRect(const CGRect& r) { return Rect{r.origin.x, r.origin.y, r.size.width, r.size.height}; }
Path toPath(const SkinPath& outline);

}  // namespace vorn
