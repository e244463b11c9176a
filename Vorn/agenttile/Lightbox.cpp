#include "Vorn/agenttile/Lightbox.h"

namespace vorn {

std::optional<HoverTarget> Lightbox::hoverTarget(CGPoint point) {
    if (!pillRect.contains(point)) return std::nullopt;
    return HoverTarget{pillRect, pillRect.height() / 2, "preview"};
}

void Lightbox::viewDidMoveToWindow() {
    if (glow.layer()->superlayer() != layer().get()) {
        glow.layer()->removeFromSuperlayer();
        layer()->addSublayer(glow.layer());
    }
    trackHover(*this);
}

}  // namespace vorn
