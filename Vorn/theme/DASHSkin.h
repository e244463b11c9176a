#pragma once
// The skin of the DASH family: a black instrument panel with red legends, seven-segment read-outs,
// indicator lamps and glowing buttons.
#include "Vorn/theme/Skin.h"

namespace vorn {

class DASHSkin final : public Skin {
public:
    static DASHSkin& shared();

    static Color red();
    static Color hot();
    static Color amber();
    static Color piano();
    static Color hairline();
    static Color buttonYellow();
    static Color buttonOrange();
    static Color buttonBlue();

    static Color buttonColour(const Color& colour);
    // The colour for text of that colour on the black DASH ground.
    static Color ink(const Color& colour);
    // A new, unattached glossy gradient layer.
    static std::shared_ptr<GradientLayer> gloss(const Rect& rect, double radius, double scale);
    static std::string segmentText(const std::string& text);
    // Draws the header slab into `ctx`.
    static void slab(GraphicsContext& ctx, const Rect& rect, bool highlight);

    const std::string& name() const override { return name_; }
    Rect header(GraphicsContext& ctx, const Rect& in, const std::string& title, const std::string& info,
                std::optional<double> gauge, std::optional<Rect> trailingCap) override;
    std::shared_ptr<Layer> pill(DOVARConsoleView& view, const std::string& text, const Rect& rect, const Color& colour,
                                bool lit) override;
    Path elbowPath(double x, double y, double barW, double armW, double armH, double height) override;
    Path elbowBottomPath(double x, double y, double barW, double armW, double armH, double height) override;
    std::shared_ptr<GradientLayer> sheen(const Rect& rect, const Color& colour) override;
    void railBox(DOVARConsoleView& view, const Rect& rect, const DOVARConsoleView::Tone& tone,
                 const std::string& key) override;
    void railLegend(DOVARConsoleView& view, const std::string& text, const Rect& rect,
                    const DOVARConsoleView::Tone& tone, bool mirrored) override;
    std::pair<double, Color> focusBorder() override;

private:
    DASHSkin() = default;
    const std::string name_ = "DASH";
};

}  // namespace vorn
