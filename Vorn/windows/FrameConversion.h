#pragma once
// The one place where the layout engine's rectangles meet the platform's: layout `Rect` to and from
// Core Graphics rectangles, points and sizes (the values Accessibility writes carry). Both are in
// desk coordinates (top-left origin, y downwards).
#include "Platform/desk/CGGeometry.h"
#include "VornCore/layout/Geometry.h"

namespace vorn::FrameConversion {

inline CGRect cgRect(const Rect& r) { return CGRect(r.x, r.y, r.w, r.h); }
inline Rect rect(const CGRect& r) { return Rect{r.minX(), r.minY(), r.width(), r.height()}; }
inline CGPoint origin(const Rect& r) { return CGPoint{r.x, r.y}; }
inline CGSize size(const Rect& r) { return CGSize{r.w, r.h}; }
inline Rect rect(CGPoint origin, CGSize size) { return Rect{origin.x, origin.y, size.width, size.height}; }

}  // namespace vorn::FrameConversion
