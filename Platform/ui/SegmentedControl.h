#pragma once
// A row of segments, each with a label and an optional image, of which one may be selected
// (select-one tracking). A click on a segment selects it and sends the action; code may select a
// segment without sending it. Segments of automatic width take their content's width; when the
// row is wider than the control, every segment is narrowed in proportion so all stay reachable.
#include <optional>
#include <string>
#include <vector>

#include "Platform/graphics/Image.h"
#include "Platform/ui/Control.h"

namespace vorn {

class SegmentedControl : public Control {
public:
    struct Segment {
        std::string label;
        std::optional<Image> image;
        std::string toolTip;
        double width = 0;  // 0: automatic
    };

    explicit SegmentedControl(CGRect frame = {});

    int segmentCount() const { return static_cast<int>(segments_.size()); }
    // Grows or shrinks the row; new segments are empty, a selection beyond the end is dropped.
    void setSegmentCount(int count);
    void setLabel(int segment, std::string label);
    std::string label(int segment) const;
    void setImage(int segment, std::optional<Image> image);
    void setToolTip(int segment, std::string text);
    std::string toolTip(int segment) const;
    void setWidth(int segment, double width);
    // -1: nothing selected.
    int selectedSegment() const { return selected_; }
    void setSelectedSegment(int segment);

    // Where each segment lies, in view coordinates.
    std::vector<CGRect> segmentFrames() const;
    // The segment under a point in view coordinates, or -1.
    int segmentAt(CGPoint point) const;

    Color selectedColor = Color::rgb(0.2, 0.45, 0.9);
    Color borderColor = Color::rgb(0.6, 0.6, 0.6);

    void mouseDown(const Event& e) override;
    void draw(GraphicsContext& ctx, const CGRect& dirty) override;
    std::string stringForToolTip(CGPoint point) override;

private:
    double naturalWidth(const Segment& s) const;
    std::vector<Segment> segments_;
    int selected_ = -1;
};

}  // namespace vorn
