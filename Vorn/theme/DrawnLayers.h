#pragma once
// Views that draw with layers of their own and also hold subviews (scroll areas, fields) rebuild by
// dropping every drawn layer while keeping the subviews' layers in place.
#include <algorithm>
#include <vector>

#include "Platform/ui/View.h"

namespace vorn {

inline void removeDrawnLayers(View& view) {
    std::vector<const Layer*> keep;
    for (const auto& sub : view.subviews()) keep.push_back(sub->layer().get());
    const auto sublayers = view.layer()->sublayers();
    for (const auto& l : sublayers)
        if (std::find(keep.begin(), keep.end(), l.get()) == keep.end()) l->removeFromSuperlayer();
}

}  // namespace vorn
