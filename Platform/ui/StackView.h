#pragma once
// A stack view: arranges its views in a row or a column with a fixed spacing, first view at the
// left or the top. A view without a width (in a column) or height (in a row) takes the stack's.
#include <memory>
#include <vector>

#include "Platform/ui/View.h"

namespace vorn {

enum class StackOrientation { horizontal, vertical };

class StackView : public View {
public:
    explicit StackView(CGRect frame = {}, StackOrientation orientation = StackOrientation::horizontal)
        : View(frame), orientation(orientation) {}

    StackOrientation orientation;
    double spacing = 8;
    const std::vector<std::shared_ptr<View>>& arrangedSubviews() const { return arranged_; }
    void addArrangedSubview(std::shared_ptr<View> view);
    void removeArrangedSubview(const View* view);

    void layout() override;

private:
    std::vector<std::shared_ptr<View>> arranged_;
};

}  // namespace vorn
