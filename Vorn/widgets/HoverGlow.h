#pragma once
// The rounded highlight that slides under the clickable item the pointer is over in a hand-drawn
// view, flashes and squeezes when the item is pressed, and fades when the pointer leaves. One per
// host view; its layer lives above everything else the host draws.
#include <memory>
#include <optional>
#include <string>

#include "Platform/graphics/Geometry.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/TimingFunction.h"

namespace vorn {

class HoverGlow {
public:
    HoverGlow();

    const std::shared_ptr<Layer>& layer() const { return layer_; }
    const std::optional<std::string>& key() const { return key_; }

    // The curve every glow moves with.
    static const TimingFunction& ease();

    // Moves the highlight to `rect` (grown by 2 points, corners 2 points rounder), or hides it when
    // there is none; nothing happens when the key is the one already shown.
    void hover(const std::optional<CGRect>& rect, double radius, const std::optional<std::string>& key);
    void clear();
    void press();
    void restyle();

private:
    std::shared_ptr<Layer> layer_;
    std::optional<std::string> key_;
};

}  // namespace vorn
