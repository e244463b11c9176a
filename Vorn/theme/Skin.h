#pragma once
// The recurring shapes of the console chrome and the panel tiles, drawn in the look of the current
// palette's family: panel headers, pills, elbows, rail blocks and their legends, focus borders.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Platform/graphics/Color.h"
#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/Path.h"
#include "Vorn/theme/DOVARConsoleView.h"

namespace vorn {

class GraphicsContext;

class Skin {
public:
    virtual ~Skin() = default;

    virtual const std::string& name() const = 0;
    // Draws a panel header into `ctx`; only the width of `in` is used and shapes are placed from the
    // origin of the context's user space. Returns the track rectangle.
    virtual Rect header(GraphicsContext& ctx, const Rect& in, const std::string& title, const std::string& info,
                        std::optional<double> gauge, std::optional<Rect> trailingCap) = 0;
    // Adds a pill's layers to the view's layer; returns its body layer.
    virtual std::shared_ptr<Layer> pill(DOVARConsoleView& view, const std::string& text, const Rect& rect,
                                        const Color& colour, bool lit) = 0;
    virtual Path elbowPath(double x, double y, double barW, double armW, double armH, double height) = 0;
    virtual Path elbowBottomPath(double x, double y, double barW, double armW, double armH, double height) = 0;
    // A new, unattached gradient layer whose frame is `rect`.
    virtual std::shared_ptr<GradientLayer> sheen(const Rect& rect, const Color& colour) = 0;
    // Adds a rail block to the view's layer and records its colours under `key`.
    virtual void railBox(DOVARConsoleView& view, const Rect& rect, const DOVARConsoleView::Tone& tone,
                         const std::string& key) = 0;
    virtual void railLegend(DOVARConsoleView& view, const std::string& text, const Rect& rect,
                            const DOVARConsoleView::Tone& tone, bool mirrored) = 0;
    // Width and colour of the focused tile's border.
    virtual std::pair<double, Color> focusBorder() = 0;

    // The DASH skin while the current palette is of the DASH family, else the DOVAR skin.
    static Skin& current();
};

}  // namespace vorn
