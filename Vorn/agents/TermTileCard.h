#pragma once
// The terminal tile window's content view: it hands every resize to its owner's callback instead
// of resizing its subviews, so the tile alone decides where the frame and the terminal go. Not
// flipped: y counts up from the bottom edge.
#include <functional>

#include "Platform/ui/View.h"
#include "Vorn/agents/TermTile.h"

namespace vorn {

class TermTile::Card : public View {
public:
    using View::View;
    // Given the card's new size; none leaves every subview where it is.
    std::function<void(CGSize)> onLayout;
    void resizeSubviews(CGSize) override {
        if (onLayout) onLayout(bounds().size);
    }
};

}  // namespace vorn
