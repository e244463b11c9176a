/*
 * Fills a view's layer with dots whose opacity jumps between three levels. A layout pass at a
 * usable new size starts a rebuild, which throws the old dots away and draws group lengths, levels
 * and blink timing from the one replaceable random source. Where reduced motion is asked for, the
 * dots stay still at their first level.
 */
#include "Vorn/console/DataLights.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "Platform/graphics/Animation.h"
#include "Platform/graphics/MediaTime.h"
#include "Vorn/theme/MotionPreference.h"

namespace vorn {

DataLights::DataLights(CGRect frame) : FlippedView(frame) {
    random = [] {
        static thread_local std::mt19937_64 engine{std::random_device{}()};
        return std::uniform_real_distribution<double>(0, 1)(engine);
    };
}

// The cap keeps a source that returns 1 inside the range: for n = 5, 0.5 gives 2 and 1 gives 4.
int DataLights::below(int n) { return std::min(n - 1, int(random() * n)); }

double DataLights::pick() {
    static const double levels[] = {1.0, 0.55, 0.18};
    return levels[below(3)];
}

void DataLights::layout() {
    FlippedView::layout();
    CGSize size = bounds().size;
    if (size == builtFor_ || !(size.width > 40) || !(size.height >= 4)) return;
    builtFor_ = size;
    rebuild();
}

void DataLights::rebuild() {
    Layer* root = layer().get();
    if (!root) return;
    root->removeAllSublayers();
    double w = builtFor_.width, h = builtFor_.height;
    double s = std::min(h - 2, 6.0);
    if (s > w) return;
    bool still = MotionPreference::reduceMotion();
    double x = 0;
    while (x + s <= w) {
        // Three to seven dots a group, fewer where the width runs out.
        int dots = 2 + below(5) + 1;
        for (int d = 0; d < dots && x + s <= w; ++d) {
            auto dot = Layer::make();
            dot->setFrame(CGRect(x, (h - s) / 2, s, s));
            dot->cornerRadius = s / 2;
            dot->backgroundColor = Color::white();
            dot->opacity = pick();
            if (!still) {
                int k = 4 + below(4);
                auto blink = KeyframeAnimation::make("opacity");
                blink->values.push_back(dot->opacity);
                for (int i = 0; i < k; ++i) blink->values.push_back(pick());
                for (int i = 0; i <= k; ++i) blink->keyTimes.push_back(double(i) / k);
                blink->calculationMode = KeyframeAnimation::CalculationMode::discrete;
                blink->duration = 1.6 + random() * (4.2 - 1.6);
                blink->repeatCount = INFINITY;
                blink->timeOffset = random() * blink->duration;
                dot->addAnimation(blink, "blink");
            }
            root->addSublayer(dot);
            x += s + 3;
        }
        // With 6-point dots this adds 13.2 to the 3 already left after the last dot, a gap of
        // 16.2.
        x += 2.2 * s;
    }
}

}  // namespace vorn
