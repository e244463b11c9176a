#pragma once
// The plain face of a dashboard panel tile until its full dashboard is drawn: a rounded ground, a
// title line in the panel's accent and a few status lines in the theme's text colour.
#include <string>
#include <vector>

#include "Platform/ui/View.h"
#include "VornCore/theme/SRGBColour.h"

namespace vorn {

struct PanelFace {
    SRGBColour ground;
    SRGBColour accent;
    std::string title;
    std::vector<std::string> lines;
    // Draws into the view's bounds (a flipped view: the title at the top).
    void draw(const View& view, GraphicsContext& ctx) const;
};

}  // namespace vorn
