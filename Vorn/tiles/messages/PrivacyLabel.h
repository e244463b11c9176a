#pragma once
// "PRIVATE · ⌘⇧P TO SHOW" across the Messages tile while its privacy blur is on: a view of its own
// above the blurred ones, so the blurred conversation never covers it.
#include "Platform/ui/View.h"

namespace vorn {

class PrivacyLabel : public View {
public:
    bool isFlipped() const override { return true; }
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
    // Clicks go to what lies under it.
    View* hitTest(CGPoint) override { return nullptr; }
};

}  // namespace vorn
