#pragma once
// Layer transitions in the manner of CATransition: added under a key, they bring a layer's new
// content in over their duration, fading it up from nothing, or pushing it in from one side while
// it fades up. The old content is not kept; what the presentation shows is the incoming side.
#include <memory>
#include <string>
#include <vector>

#include "Platform/graphics/Animation.h"

namespace vorn {

class Transition : public Animation {
public:
    enum class Type { fade, push };
    // Where pushed content comes from.
    enum class Subtype { fromLeft, fromRight, fromTop, fromBottom };

    static std::shared_ptr<Transition> make(Type type, Subtype subtype = Subtype::fromLeft);
    std::shared_ptr<Animation> copy() const override { return std::make_shared<Transition>(*this); }

    Type type = Type::fade;
    Subtype subtype = Subtype::fromLeft;

    void apply(Layer& presentation, double parentTime) const override;
    std::vector<std::string> keyPaths() const override { return {"opacity", "position"}; }

    static std::string rawValue(Type type);
};

}  // namespace vorn
