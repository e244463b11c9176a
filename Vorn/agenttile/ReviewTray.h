#pragma once
// The review tray: the count of pending review notes on code changes, with SEND and CLEAR buttons.
#include <functional>

#include "Platform/ui/View.h"

namespace vorn {

class ReviewTray : public View {
public:
    explicit ReviewTray(CGRect frame = {}) : View(frame) {}
    bool isFlipped() const override { return true; }

    int count = 0;
    std::function<void()> onSend;
    std::function<void()> onClear;
    std::function<void()> onList;
    CGRect sendRect;
    CGRect clearRect;

    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
    std::string caption() const;
    bool acceptsFirstMouse(const Event*) const override { return true; }
    // SEND, else CLEAR, else the list of notes; by the rectangles of the last drawing.
    void mouseDown(const Event& e) override;
    void resetCursorRects() override { addCursorRect(bounds(), "pointingHand"); }
};

}  // namespace vorn
