#include "Platform/ui/ScrollView.h"

#include <algorithm>

namespace vorn {

ScrollView::ScrollView(CGRect frame) : View(frame) { layer()->masksToBounds = true; }

void ScrollView::setDocumentView(std::shared_ptr<View> view) {
    if (document_) document_->removeFromSuperview();
    document_ = std::move(view);
    if (document_) {
        addSubview(document_);
        document_->setFrameOrigin(CGPoint{0, 0});
    }
    scrollTo(CGPoint{0, 0});
}

void ScrollView::scrollTo(CGPoint offset) {
    CGSize doc = document_ ? document_->frame().size : CGSize{};
    CGSize visible = frame().size;
    double maxX = std::max(0.0, doc.width - visible.width);
    double maxY = std::max(0.0, doc.height - visible.height);
    setBoundsOrigin(CGPoint{hasHorizontalScroller ? std::clamp(offset.x, 0.0, maxX) : 0, std::clamp(offset.y, 0.0, maxY)});
}

void ScrollView::scrollWheel(const Event& e) {
    if (!document_) {
        View::scrollWheel(e);
        return;
    }
    // A positive delta moves the content down, showing what lies above.
    CGPoint o = contentOffset();
    scrollTo(CGPoint{o.x - e.scrollingDeltaX, o.y - e.scrollingDeltaY});
}

void ScrollView::layout() { scrollTo(contentOffset()); }

}  // namespace vorn
