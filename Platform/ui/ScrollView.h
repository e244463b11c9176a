#pragma once
// A scroll view: shows part of a document view and moves it with the scroll wheel. Its coordinates
// are flipped (the document's top is at offset 0); the visible part starts at `contentOffset`.
#include "Platform/ui/View.h"

namespace vorn {

class ScrollView : public View {
public:
    explicit ScrollView(CGRect frame = {});

    bool isFlipped() const override { return true; }
    const std::shared_ptr<View>& documentView() const { return document_; }
    void setDocumentView(std::shared_ptr<View> view);
    bool hasVerticalScroller = true;
    bool hasHorizontalScroller = false;

    CGPoint contentOffset() const { return bounds().origin; }
    // Clamped to the document's extent.
    void scrollTo(CGPoint offset);
    CGRect documentVisibleRect() const { return bounds(); }

    void scrollWheel(const Event& e) override;
    void layout() override;

private:
    std::shared_ptr<View> document_;
};

}  // namespace vorn
