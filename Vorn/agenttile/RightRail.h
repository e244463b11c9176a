#pragma once
// The elbow-shaped rail to the right of the transcript, with the transcript's scroll thumb.
#include <memory>

#include "Platform/graphics/Path.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/View.h"

namespace vorn {

class RightRail : public View {
public:
    explicit RightRail(CGRect frame = {}) : View(frame) {}
    bool isFlipped() const override { return true; }

    std::weak_ptr<ScrollView> scroll;
    double barStartX = 0;
    double stripHeight = 0;
    double streamTop = 0;
    static constexpr double barH = 10;
    static constexpr double R = 5;
    static constexpr double fil = 16;

    void draw(GraphicsContext& ctx, const CGRect& dirtyRect) override;
    bool acceptsFirstMouse(const Event*) const override { return true; }
    // Only the track (widened by 6 points each side) takes clicks; the rest passes them through.
    View* hitTest(CGPoint pointInSuperview) override;
    void mouseDown(const Event& e) override { scrollTo(e); }
    void mouseDragged(const Event& e) override { scrollTo(e); }
    // The clicked point of the track becomes the centre of the visible transcript.
    void scrollTo(const Event& e);
    // The rail's outline for the current size.
    Path railPath() const;
    // The scroll thumb, none without a scroll view or document.
    std::optional<CGRect> thumbRect() const;
};

}  // namespace vorn
