#pragma once
// The face of a tile whose whole content is one view (a web panel's page, the video tile's player):
// a layer-backed view filled with the palette's ground as it is when the tile is made, with rounded
// corners of 12 points that clip what it holds, keeping that one view the size of itself whenever the
// window resizes. A page that draws no background of its own shows this face until it paints.
#include <memory>

#include "Platform/ui/View.h"

namespace vorn {

class RoundedTileContent final : public View {
public:
    // A face of `frame`'s size holding `filling`, which is made to fill it.
    static std::shared_ptr<RoundedTileContent> make(CGRect frame, std::shared_ptr<View> filling);
    explicit RoundedTileContent(CGRect frame);

    static constexpr double cornerRadius = 12;

    void resizeSubviews(CGSize oldSize) override;
};

}  // namespace vorn
