#pragma once
// A colour gradient in the manner of CGGradient: colours at locations 0…1. Without locations the
// colours are spread evenly.
#include <vector>

#include "Platform/graphics/Color.h"

typedef struct _cairo_pattern cairo_pattern_t;

namespace vorn {

struct Gradient {
    std::vector<Color> colors;
    std::vector<double> locations;

    // Adds the colour stops to a cairo gradient pattern, applying `alpha` to every stop.
    void addStopsTo(cairo_pattern_t* pattern, double alpha = 1) const;
};

}  // namespace vorn
