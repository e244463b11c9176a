#pragma once
// A fixture for the theme's effects: a private home (defaults, log, configuration), a main run loop
// on a manual clock that also drives media time, an application on an in-memory window server, and
// a governor that has not started. Windows made here are flipped, layer-backed and ordered front.
#include <memory>
#include <string>
#include <vector>

#include "Platform/core/Clock.h"
#include "Platform/core/RunLoop.h"
#include "Platform/files/AtomicFile.h"
#include "Platform/graphics/Animation.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/MediaTime.h"
#include "Platform/ui/Application.h"
#include "Platform/ui/View.h"
#include "Platform/ui/Window.h"
#include "Platform/ui/WindowServerLink.h"
#include "Vorn/theme/PerfStill.h"
#include "tests/Vorn/theme/ThemeHome.h"

namespace vorn::test {

// A screen of the given display number, frames (AppKit coordinates), backing scale and name.
inline NSScreen screenOf(uint32_t displayID, CGRect frame, CGRect visibleFrame, double scale, std::string name) {
    NSScreen screen;
    screen.displayID = displayID;
    screen.frame = frame;
    screen.visibleFrame = visibleFrame;
    screen.backingScaleFactor = scale;
    screen.localizedName = std::move(name);
    return screen;
}

class FlippedTestView : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

struct EffectsHome : ThemeHome {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(1000.0);
    RunLoop loop{clock};
    std::vector<std::unique_ptr<Window>> windows;

    EffectsHome() {
        RunLoop::setMain(&loop);
        Application::resetShared();
        Application::shared().setWindowServer(std::make_shared<LocalWindowServer>());
        PerfStill::resetForTesting();
    }
    ~EffectsHome() override {
        PerfStill::resetForTesting();
        windows.clear();
        Application::resetShared();
        RunLoop::setMain(nullptr);
    }

    // A visible window titled `title` whose content layer is returned.
    Layer& window(const std::string& title, CGRect frame = CGRect(0, 0, 400, 300)) {
        auto w = std::make_unique<Window>(frame, WindowStyle::borderless);
        w->setTitle(title);
        w->setContentView(View::make<FlippedTestView>(CGRect(0, 0, frame.width(), frame.height())));
        w->orderFront();
        windows.push_back(std::move(w));
        return *windows.back()->contentView()->layer();
    }

    // A sublayer of `parent` carrying `animation` under `key`.
    static std::shared_ptr<Layer> animated(Layer& parent, const std::shared_ptr<Animation>& animation, const std::string& key) {
        auto l = Layer::make();
        parent.addSublayer(l);
        if (animation) l->addAnimation(animation, key);
        return l;
    }

    // An opacity loop 1 → 0 over `duration` seconds, repeated for ever.
    static std::shared_ptr<Animation> loopAnimation(double duration = 2, double repeat = INFINITY) {
        auto a = BasicAnimation::make("opacity");
        a->fromValue = 1.0;
        a->toValue = 0.0;
        a->duration = duration;
        a->repeatCount = repeat;
        return a;
    }

    static std::shared_ptr<Animation> stepper() {
        auto a = KeyframeAnimation::make("opacity");
        a->values = {1.0, 0.0};
        a->calculationMode = KeyframeAnimation::CalculationMode::discrete;
        a->duration = 1;
        a->repeatCount = INFINITY;
        return a;
    }

    std::string logText() const { return readWholeFile(Log::url()).value_or(""); }
    size_t logCount(const std::string& needle) const {
        auto text = logText();
        size_t n = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
        return n;
    }
};

}  // namespace vorn::test
