#pragma once
// The content view of the handles overlay: a flipped, layer-backed view whose layer holds the bars,
// the drop-target outline and the focus ring.
#include "Vorn/theme/FlippedView.h"

namespace vorn {

class HandlesView : public FlippedView {
public:
    using FlippedView::FlippedView;
};

}  // namespace vorn
