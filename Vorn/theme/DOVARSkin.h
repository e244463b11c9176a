/*
 * Puts the skin behind the Skin interface as one shared object that keeps no drawing state: what
 * has to survive a redraw, such as the colours a rail block fades from, lives in the view passed
 * to `railBox`.
 */
#pragma once
// The skin of the VORN family: colour-filled panel chrome with curved corners.
#include "Vorn/theme/Skin.h"

namespace vorn {

class DOVARSkin final : public Skin {
public:
    static DOVARSkin& shared();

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
    // Private, so that callers go through `shared()` instead of constructing a skin of their own.
    DOVARSkin() = default;
    // A member, because `name()` returns a reference that must outlive the call.
    const std::string name_ = "DOVAR";
};

}  // namespace vorn
