#pragma once
// The voice box: a small panel of three columns of twenty cells that lights from its middle row
// outwards with a speech level, in fixed colours whatever the palette. Built once per size (63
// layers), then only recoloured, at once, without animation.
#include <array>
#include <memory>
#include <vector>

#include "Platform/graphics/Layer.h"

namespace vorn {

class VoiceBoxLayer : public Layer {
public:
    static std::shared_ptr<VoiceBoxLayer> make() { return std::make_shared<VoiceBoxLayer>(); }

    // Builds the grid for `size` (cells at contents scale `scale`); nothing unless both sides are
    // over 20 points and the size changed.
    void rebuild(CGSize size, double scale);
    double level() const { return level_; }
    // Recolours every cell for the level (owners keep it within 0…1).
    void setLevel(double level);

    // Per column, its cells from the bottom up; empty until built.
    const std::array<std::vector<std::shared_ptr<Layer>>, 3>& cells() const { return cells_; }
    CGSize builtSize() const { return builtSize_; }

private:
    void apply();

    std::array<std::vector<std::shared_ptr<Layer>>, 3> cells_;
    CGSize builtSize_{0, 0};
    double level_ = 0;
};

}  // namespace vorn
