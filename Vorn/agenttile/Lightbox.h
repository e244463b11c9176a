#pragma once
// The image overlay of the agent tile; its one hover target is the "preview" pill.
#include <optional>

#include "Platform/ui/View.h"
#include "Vorn/agenttile/HoverGlow.h"
#include "Vorn/agenttile/HoverTracking.h"

namespace vorn {

class Lightbox : public View, public HoverTracking {
public:
    explicit Lightbox(CGRect frame = {}) : View(frame) {}
    bool isFlipped() const override { return true; }

    CGRect pillRect;
    HoverGlow glow;

    HoverGlow& hoverGlow() override { return glow; }
    std::optional<HoverTarget> hoverTarget(CGPoint point) override;
    void mouseMoved(const Event& e) override { hoverMoved(*this, e); }
    void updateTrackingAreas() override { trackHover(*this); }
    void viewDidMoveToWindow() override;
};

}  // namespace vorn
