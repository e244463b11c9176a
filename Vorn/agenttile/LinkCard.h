#pragma once
// The agent tile's content view: flipped, rounded, filled with the theme's ground, and telling the
// tile when it was resized.
#include <functional>

#include "Platform/ui/View.h"

namespace vorn {

class LinkCard : public View {
public:
    explicit LinkCard(CGRect frame = {}) : View(frame) {}
    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(const Event*) const override { return true; }
    std::function<void()> onLayout;
    // Drawn rounded (12) in this colour; none: clear.
    std::optional<Color> fill;
    double radius = 12;

    void layout() override {
        if (onLayout) onLayout();
    }
    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
};

}  // namespace vorn
