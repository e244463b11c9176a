#pragma once
// The transcript's scroll view: a sideways two-finger swipe flips to the previous or next tab
// instead of scrolling.
#include <functional>

#include "Platform/ui/ScrollView.h"
#include "VornCore/agenttile/SwipeScroll.h"

namespace vorn {

class SwipeScrollView : public ScrollView {
public:
    explicit SwipeScrollView(CGRect frame = {}) : ScrollView(frame) {}

    // −1: the previous tab, +1: the next.
    std::function<void(int)> onFlip;
    SwipeScroll swipe;

    void scrollWheel(const Event& e) override;
};

}  // namespace vorn
