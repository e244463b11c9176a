#pragma once
// One switch of the bar widgets card: a rounded slot with a knob that sits up (the widget shows) or
// down (hidden), and the widget's name under it. A click flips it, slides the knob and reports.
#include <functional>
#include <memory>
#include <string>

#include "Platform/ui/View.h"
#include "VornCore/cards/CardTint.h"

namespace vorn {

class Layer;
class TextLayer;

class DipSwitch : public View {
public:
    DipSwitch(std::string key, std::string label, CardTint tint, bool on, CGRect frame);

    const std::string key;
    const CardTint tint;
    const std::string label;
    bool on;
    std::function<void(const std::string& key, bool on)> onFlip;
    std::shared_ptr<Layer> slot, knob, grip;
    std::shared_ptr<TextLayer> name;
    static constexpr double slotH = 52, knobH = 18, inset = 4;

    void render(bool animated);
    bool acceptsFirstMouse(const Event*) const override { return true; }
    void mouseDown(const Event& e) override;
};

}  // namespace vorn
