#pragma once
// Soft shadows (the blurred alpha of a drawing, painted in a shadow colour with an offset), shared by
// the drawing context and the layer renderer, and the Gaussian blur of a layer's blur filter.
#include "Platform/graphics/Color.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vorn {

// Blurs an ARGB (premultiplied) image surface in place with a Gaussian of standard deviation
// `sigmaPixels`; what lies beyond its edges counts as transparent.
void blurSurface(cairo_surface_t* surface, double sigmaPixels);

// Paints onto `target` (in device space) the shadow of `source`, an ARGB image surface whose
// top-left pixel lies at device position (x, y). Blur radius and offset are in device pixels.
void paintShadow(cairo_t* target, cairo_surface_t* source, double x, double y, double blurPixels, double dx, double dy,
                 const Color& color);

}  // namespace vorn
