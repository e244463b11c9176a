#pragma once
// The content view of the overlay windows: flipped (origin top left, y down), layer-backed, with a
// clear layer, so that what shows is only what the layers added to it paint.
#include "Platform/ui/View.h"

namespace vorn {

class FlippedView : public View {
public:
    explicit FlippedView(CGRect frame = {});
    bool isFlipped() const override { return true; }
};

}  // namespace vorn
