#include "Vorn/agenttile/SwitchStrip.h"

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/MediaTime.h"
#include "Vorn/agenttile/TileDrawing.h"
#include "Vorn/theme/MotionPreference.h"
#include "Vorn/theme/SkinDrawing.h"
#include "Vorn/theme/Theme.h"

#include <cmath>

namespace vorn {

SRGBColour SwitchStrip::fill(const Pill& pill, bool current) {
    const SRGBColour base = pill.state == "idle" ? TileDrawing::band() : TileDrawing::stateColour(pill.state);
    return current ? base.blended(0.12, SRGBColour::white()) : base;
}

void SwitchStrip::scanner(Layer& layer, Layer*, double, double, bool running) {
    std::vector<Layer*> scans;
    for (const auto& sub : layer.sublayers())
        if (sub->name == "scan") scans.push_back(sub.get());
    for (Layer* scan : scans) scan->removeFromSuperlayer();
    if (!running || MotionPreference::reduceMotion() || !layer.backgroundColor) {
        layer.removeAnimation("blink");
        return;
    }
    const Color background = *layer.backgroundColor;
    const Color dim = toColor(toSRGB(background).blended(0.45, Theme::palette().ground));
    auto blink = KeyframeAnimation::make("backgroundColor");
    blink->values = {AnimValue(background), AnimValue(background), AnimValue(dim), AnimValue(dim)};
    blink->keyTimes = {0, 0.55, 0.55, 1};
    blink->calculationMode = KeyframeAnimation::CalculationMode::discrete;
    blink->duration = blinkPeriod;
    blink->repeatCount = INFINITY;
    // Every working pill blinks in step, whenever it started.
    blink->timeOffset = std::fmod(currentMediaTime(), blinkPeriod);
    layer.addAnimation(blink, "blink");
}

}  // namespace vorn
