#pragma once
// A scroll view: shows part of a document view and moves it with the scroll wheel. Its coordinates
// are flipped (the document's top is at offset 0); the visible part starts at `contentOffset`.
#include <cstdint>
#include <functional>
#include <optional>

#include "Platform/graphics/TimingFunction.h"
#include "Platform/ui/View.h"

namespace vorn {

// Space around the document inside the scroll view (NSEdgeInsets), in points.
struct EdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const EdgeInsets&) const = default;
};

class ScrollView : public View {
public:
    // A document view that follows what of it is shown (one that keeps views only for its visible
    // part): told after every change of the visible origin and after the scroll view's layout.
    class DocumentTracking {
    public:
        virtual ~DocumentTracking() = default;
        virtual void visibleRectDidChange() = 0;
    };

    explicit ScrollView(CGRect frame = {});
    ~ScrollView() override;

    bool isFlipped() const override { return true; }
    const std::shared_ptr<View>& documentView() const { return document_; }
    void setDocumentView(std::shared_ptr<View> view);
    bool hasVerticalScroller = true;
    bool hasHorizontalScroller = false;

    // Whether the content may be pulled past an edge and spring back. The wheel here always stops
    // at the edges, so this is kept as set, for the views that ask for none.
    enum class Elasticity { automatic, none, allowed };
    Elasticity horizontalScrollElasticity = Elasticity::automatic;
    Elasticity verticalScrollElasticity = Elasticity::automatic;

    // Notices: after every change of the visible origin (the clip view's bounds), and when a
    // trackpad scroll starts and ends (its momentum included).
    std::function<void()> onBoundsChanged;
    std::function<void()> onWillStartLiveScroll;
    std::function<void()> onDidEndLiveScroll;

    // Empty space kept above and below the document (left and right are kept for the record): the
    // visible origin runs from -top to the document's height + bottom - the visible height. A view
    // showing the top of that space keeps showing it when the insets change.
    const EdgeInsets& contentInsets() const { return insets_; }
    void setContentInsets(EdgeInsets insets);

    CGPoint contentOffset() const { return bounds().origin; }
    // Clamped to the document's extent. Stops an animated scroll.
    void scrollTo(CGPoint offset);
    // Moves the visible origin to `offset` over `duration` seconds on the main run loop's clock,
    // then calls `completion`; a later scroll (or a new animation) takes over without it.
    void animateScroll(CGPoint offset, double duration, std::optional<TimingFunction> timing, std::function<void()> completion);
    bool isAnimatingScroll() const { return animation_.has_value(); }
    CGRect documentVisibleRect() const { return bounds(); }

    void scrollWheel(const Event& e) override;
    void layout() override;

private:
    void moveTo(CGPoint offset);
    void stopAnimation();
    struct Animation {
        CGPoint from, to;
        double start = 0, duration = 0;
        std::optional<TimingFunction> timing;
        std::function<void()> completion;
        std::uint64_t timer = 0;
    };
    std::optional<Animation> animation_;
    bool liveScrolling_ = false;
    std::shared_ptr<View> document_;
    EdgeInsets insets_;
};

}  // namespace vorn
