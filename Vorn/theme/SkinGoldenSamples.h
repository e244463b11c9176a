#pragma once
// The two samples of the sample renders that show chrome outside the skin kit: a terminal tile's
// frame (drawn with the current skin's header) and a document title strip (name, path and two
// pills). They draw what the renderer needs to compare skins and palettes picture by picture.
#include <optional>
#include <string>

#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/TextLayer.h"
#include "Vorn/theme/DOVARConsoleView.h"

namespace vorn {

class GraphicsContext;

// Immediate-mode: draws the whole frame into a context whose user space is the frame's bounds.
struct TermFrameSample {
    Rect frame;
    bool light = false;
    std::string title, crew, state, ram, ctx, command;
    std::optional<double> ctxFraction;

    void draw(GraphicsContext& context) const;
};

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
