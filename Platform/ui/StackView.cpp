/*
 * Places the visible arranged views one after another along the orientation, in the order they
 * were added. The add and remove calls edit that order and ask for a new layout.
 */
#include "Platform/ui/StackView.h"

namespace vorn {

void StackView::addArrangedSubview(std::shared_ptr<View> view) {
    if (!view) return;
    arranged_.push_back(view);
    addSubview(std::move(view));
    setNeedsLayout();
}

// Ends only the arranging: the view remains a subview.
void StackView::removeArrangedSubview(const View* view) {
    std::erase_if(arranged_, [&](const std::shared_ptr<View>& v) { return v.get() == view; });
    setNeedsLayout();
}

void StackView::layout() {
    CGRect b = bounds();
    double cursor = 0;
    for (auto& v : arranged_) {
        // A hidden view takes neither room nor spacing.
        if (v->isHidden()) continue;
        CGSize s = v->frame().size;
        if (orientation == StackOrientation::vertical) {
            double w = s.width > 0 ? s.width : b.width();
            // Top down: in unflipped coordinates the first view sits at the top edge.
            double y = isFlipped() ? b.minY() + cursor : b.maxY() - cursor - s.height;
            v->setFrame(CGRect(b.minX(), y, w, s.height));
            // With height 100, unflipped, views 20 and 30 high land at y 80 and 42.
            cursor += s.height + spacing;
        } else {
            double h = s.height > 0 ? s.height : b.height();
            v->setFrame(CGRect(b.minX() + cursor, isFlipped() ? b.minY() : b.maxY() - h, s.width, h));
            cursor += s.width + spacing;
        }
    }
}

}  // namespace vorn
