/*
 * Builds an animated bar of glowing segments as layers inside a caller's layer. The dark box is
 * placed first and its frame positions the segments, each a dim base under a bright gradient. Only
 * the gradient's opacity changes, either fixed for reduced motion or looped by a keyframe
 * animation tied to the media clock.
 */
#include "Vorn/theme/DASHScanner.h"

#include <algorithm>
#include <cmath>

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/MediaTime.h"
#include "Vorn/theme/MotionPreference.h"
#include "VornCore/theme/ScannerSweep.h"

namespace vorn::DASHScanner {

void build(Layer& layer, const CGRect& well, bool pursuit, double scale) {
    const double period = ScannerSweep::period(pursuit);
    // Leaves a point above and below in a low well and stops at 14 in a tall one: a well 12 high
    // gives 10, one 30 high gives 14.
    const double hh = std::min(well.height() - 2, 14.0);

    auto box = Layer::make();
    box->setFrame(CGRect(well.minX() + 10, well.midY() - hh / 2, well.width() - 20, hh));
    box->backgroundColor = Color::rgb255(3, 2, 3);
    box->cornerRadius = 3;
    box->borderWidth = 1;
    box->borderColor = Color::rgb255(42, 35, 40);
    box->zPosition = 3;
    layer.addSublayer(box);

    const CGRect wellFrame = box->frame();
    const CGRect inner(4, 1, wellFrame.width() - 8, wellFrame.height() - 2);
    // The 28 is seven gaps of 4 between eight segments. A well 296 wide leaves 268 inside, so each
    // segment is 30 wide, the pitch is 34 and the last one ends at 7 * 34 + 30 = 268.
    const double sw = (inner.width() - 28) / ScannerSweep::kSegments;
    const double pitch = sw + 4;
    const bool still = MotionPreference::reduceMotion();
    std::vector<double> keyTimes;
    // One time per value of keyframes(k); index 48 falls on 1.0.
    for (int i = 0; i < ScannerSweep::kKeyframes; ++i) keyTimes.push_back(i / 48.0);

    for (int k = 0; k < ScannerSweep::kSegments; ++k) {
        // Segments are siblings of the box, not its children, so the box's origin is added to the
        // inner offset.
        CGRect frame(wellFrame.minX() + inner.minX() + k * pitch, wellFrame.minY() + inner.minY(), sw, inner.height());
        auto base = Layer::make();
        base->setFrame(frame);
        base->cornerRadius = 2;
        base->backgroundColor = Color::rgb255(28, 6, 5);
        base->zPosition = 3.5;

        auto segment = GradientLayer::make();
        segment->setFrame(frame);
        segment->cornerRadius = 2;
        segment->colors = {Color::rgb255(255, 122, 82), Color::rgb255(210, 37, 22), Color::rgb255(190, 15, 21)};
        segment->locations = {0, 0.5, 1};
        segment->startPoint = {0.5, 0};
        segment->endPoint = {0.5, 1};
        segment->shadowColor = Color::rgb255(210, 37, 22);
        segment->shadowOpacity = 0.9;
        segment->shadowRadius = 6;
        segment->shadowOffset = CGSize{0, 0};
        segment->zPosition = 4;
        segment->contentsScale = scale;

        if (still) {
            segment->opacity = ScannerSweep::stillOpacity(k);
        } else {
            auto sweep = KeyframeAnimation::make("opacity");
            for (float v : ScannerSweep::keyframes(k)) sweep->values.emplace_back(static_cast<double>(v));
            sweep->keyTimes = keyTimes;
            sweep->calculationMode = KeyframeAnimation::CalculationMode::linear;
            sweep->duration = period;
            sweep->repeatCount = INFINITY;
            // Starting from the clock's phase lets a rebuilt bar carry on mid-sweep instead of
            // restarting.
            sweep->timeOffset = ScannerSweep::phase(currentMediaTime(), period);
            segment->addAnimation(sweep, "scan");
        }
        layer.addSublayer(base);
        layer.addSublayer(segment);
    }
}

}  // namespace vorn::DASHScanner
