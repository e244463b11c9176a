#pragma once
// The session strip of the agent tile: one pill per tab, coloured by its session's state; working
// pills blink in step.
#include <memory>
#include <string>
#include <vector>

#include "Platform/graphics/Layer.h"
#include "Platform/ui/View.h"
#include "Vorn/agenttile/HoverGlow.h"
#include "VornCore/theme/SRGBColour.h"

namespace vorn {

class SwitchStrip : public View {
public:
    struct Pill {
        std::string key;
        std::string name;
        std::string state;  // "idle", "working", "waiting", "exited" or "shell"
        std::vector<std::string> bgWork;
        std::vector<std::string> bgListen;
        bool external = false;
        bool structured = false;
        bool update = false;
    };

    explicit SwitchStrip(CGRect frame = {}) : View(frame) {}
    bool isFlipped() const override { return true; }

    HoverGlow glow;

    static SRGBColour fill(const Pill& pill, bool current);
    // Starts or stops the working blink of a pill's background layer (the geometry is not used).
    static void scanner(Layer& layer, Layer* below, double width, double height, bool running);
    static constexpr double blinkPeriod = 1.1;
};

}  // namespace vorn
