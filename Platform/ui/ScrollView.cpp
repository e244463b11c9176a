#include "Platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "Platform/core/RunLoop.h"
#include "Platform/ui/Event.h"

namespace vorn {

ScrollView::ScrollView(CGRect frame) : View(frame) { layer()->masksToBounds = true; }

ScrollView::~ScrollView() { stopAnimation(); }

void ScrollView::setDocumentView(std::shared_ptr<View> view) {
    if (document_) document_->removeFromSuperview();
    document_ = std::move(view);
    if (document_) {
        addSubview(document_);
        document_->setFrameOrigin(CGPoint{0, 0});
    }
    scrollTo(CGPoint{0, -insets_.top});
}

void ScrollView::setContentInsets(EdgeInsets insets) {
    if (insets == insets_) return;
    // A view showing the top of its space keeps showing it; any other keeps its place in the document.
    const bool atTop = contentOffset().y <= -insets_.top + 0.5;
    insets_ = insets;
    const CGPoint o = contentOffset();
    scrollTo(CGPoint{o.x, atTop ? -insets_.top : o.y});
}

void ScrollView::scrollTo(CGPoint offset) {
    stopAnimation();
    moveTo(offset);
}

void ScrollView::stopAnimation() {
    if (!animation_) return;
    RunLoop::main().cancel(animation_->timer);
    animation_.reset();
}

void ScrollView::animateScroll(CGPoint offset, double duration, std::optional<TimingFunction> timing, std::function<void()> completion) {
    stopAnimation();
    if (!(duration > 0) || !std::isfinite(duration)) {
        moveTo(offset);
        if (completion) completion();
        return;
    }
    RunLoop& loop = RunLoop::main();
    animation_ = Animation{contentOffset(), offset, loop.now(), duration, timing, std::move(completion), 0};
    // One step per display frame; the last lands exactly on the target.
    animation_->timer = loop.every(1.0 / 60, [this] {
        if (!animation_) return;
        const double t = std::clamp((RunLoop::main().now() - animation_->start) / animation_->duration, 0.0, 1.0);
        const double p = animation_->timing ? animation_->timing->evaluate(t) : t;
        const Animation& a = *animation_;
        moveTo(CGPoint{a.from.x + (a.to.x - a.from.x) * p, a.from.y + (a.to.y - a.from.y) * p});
        if (t < 1) return;
        auto done = std::move(animation_->completion);
        stopAnimation();
        if (done) done();
    });
}

void ScrollView::moveTo(CGPoint offset) {
    const CGPoint before = contentOffset();
    CGSize doc = document_ ? document_->frame().size : CGSize{};
    CGSize visible = frame().size;
    double maxX = std::max(0.0, doc.width - visible.width);
    const double minY = -insets_.top;
    double maxY = std::max(minY, doc.height + insets_.bottom - visible.height);
    setBoundsOrigin(CGPoint{hasHorizontalScroller ? std::clamp(offset.x, 0.0, maxX) : 0, std::clamp(offset.y, minY, maxY)});
    if (auto* tracking = dynamic_cast<DocumentTracking*>(document_.get())) tracking->visibleRectDidChange();
    if (onBoundsChanged && (contentOffset().x != before.x || contentOffset().y != before.y)) onBoundsChanged();
}

void ScrollView::scrollWheel(const Event& e) {
    if (!document_) {
        View::scrollWheel(e);
        return;
    }
    // A trackpad scroll is live from the fingers' first touch to the end of its momentum.
    if ((e.phase & (EventPhase::began | EventPhase::mayBegin)) && !liveScrolling_) {
        liveScrolling_ = true;
        if (onWillStartLiveScroll) onWillStartLiveScroll();
    }
    // A positive delta moves the content down, showing what lies above.
    CGPoint o = contentOffset();
    scrollTo(CGPoint{o.x - e.scrollingDeltaX, o.y - e.scrollingDeltaY});
    const bool fingersOff = (e.phase & (EventPhase::ended | EventPhase::cancelled)) != 0;
    const bool momentumOver = (e.momentumPhase & (EventPhase::ended | EventPhase::cancelled)) != 0;
    // Fingers lifting without momentum end the scroll; with momentum, its own end does.
    if (liveScrolling_ && (momentumOver || (fingersOff && e.momentumPhase == 0))) {
        liveScrolling_ = false;
        if (onDidEndLiveScroll) onDidEndLiveScroll();
    }
}

void ScrollView::layout() {
    if (!animation_) moveTo(contentOffset());
}

}  // namespace vorn
