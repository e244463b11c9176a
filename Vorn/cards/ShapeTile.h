#pragma once
// One offer of the layout picker card: a sketch of the arrangement and its name, marked when it is
// the arrangement in force. The first click of an inactive card picks at once.
#include <functional>
#include <memory>
#include <string>

#include "Platform/ui/View.h"

namespace vorn {

class Layer;

class ShapeTile : public View {
public:
    ShapeTile(CGRect frame, const std::string& label, bool selected, const std::function<void(Layer&)>& draw);

    const bool selected;
    std::shared_ptr<Layer> sketch;
    std::function<void()> onPick;

    bool acceptsFirstMouse(const Event*) const override { return true; }
    void mouseDown(const Event& e) override;
};

}  // namespace vorn
