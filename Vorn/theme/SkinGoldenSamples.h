#pragma once
// The sample of the sample renders that shows chrome outside the skin kit and the tile frame: a
// document title strip (name, path and two pills), drawn so the renderer can compare skins and
// palettes picture by picture.
#include <optional>
#include <string>

#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/TextLayer.h"
#include "Vorn/theme/DOVARConsoleView.h"

namespace vorn {

class GraphicsContext;

// Layer-only: its parts are layers of the view.
class ChromeStripSample : public DOVARConsoleView {
public:
    using DOVARConsoleView::DOVARConsoleView;

    std::string name, path;
    std::string kindLabel, sizeLabel;

    // Lays out the background, the name and path texts and the kind and size pills.
    void place();
};

}  // namespace vorn
