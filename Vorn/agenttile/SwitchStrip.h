#pragma once
// The session strip of the agent tile: one pill per tab, coloured by its session's state, the
// current one outlined, a waiting one breathing, working ones blinking in step, and the round add
// button after the last pill. Pills that do not fit scroll sideways under the wheel, with the edge
// that hides more pills faded. Clicks and the session menu are reported through the callbacks.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/graphics/GradientLayer.h"
#include "Platform/graphics/Layer.h"
#include "Platform/graphics/ShapeLayer.h"
#include "Platform/graphics/TextLayer.h"
#include "Platform/graphics/TimingFunction.h"
#include "Platform/ui/View.h"
#include "Vorn/widgets/HoverGlow.h"
#include "Vorn/widgets/HoverTracking.h"
#include "VornCore/theme/SRGBColour.h"

namespace vorn {

class Menu;

class SwitchStrip : public View, public HoverTracking {
public:
    struct Pill {
        std::string key;
        std::string name;
        std::string state;  // "idle", "working", "waiting", "exited", "shell" or another
        std::vector<std::string> bgWork;
        std::vector<std::string> bgListen;
        bool external = false;
        bool structured = false;
        // "running → installed" when the session's agent program is older than the installed one.
        std::optional<std::string> update;
        bool operator==(const Pill&) const = default;
    };

    explicit SwitchStrip(CGRect frame = {});
    ~SwitchStrip() override;
    bool isFlipped() const override { return true; }
    bool acceptsFirstMouse(const Event*) const override { return true; }

    HoverGlow glow;
    std::function<void()> onRestartStale;
    int current = 0;
    std::function<void(int)> onPick;
    std::function<void(int)> onDrop;
    std::function<void(int)> onEnd;
    std::function<void(int)> onEndRestart;
    std::function<void(int)> onMove;
    std::function<void(int)> onOpenTerminal;
    std::function<void(int, bool)> onRestart;
    std::function<void(View&, CGPoint)> onAdd;
    std::function<void(double)> onContentEnd;

    std::map<std::string, std::pair<std::shared_ptr<Layer>, std::shared_ptr<TextLayer>>> layersByKey;
    std::shared_ptr<Layer> add = Layer::make();
    std::shared_ptr<ShapeLayer> plus = ShapeLayer::make();
    std::shared_ptr<Layer> track = Layer::make();
    std::shared_ptr<Layer> rail = Layer::make();
    double offset = 0;
    double contentW = 0;
    std::vector<CGRect> rects;
    CGRect addRect;

    const std::vector<Pill>& pills() const { return pills_; }
    // A different list re-arranges with animation; an equal one changes nothing.
    void setPills(std::vector<Pill> pills);

    void arrange(bool animated);
    void layout() override;
    void retheme();
    // The pill under a point of the view, as its index.
    std::optional<int> pill(CGPoint point) const;

    void mouseDown(const Event& e) override;
    void scrollWheel(const Event& e) override;
    void rightMouseDown(const Event& e) override;
    // The session menu of a pill (what a right click on it opens).
    std::shared_ptr<Menu> sessionMenu(int index);

    HoverGlow& hoverGlow() override { return glow; }
    std::optional<HoverTarget> hoverTarget(CGPoint point) override;
    void mouseMoved(const Event& e) override { hoverMoved(*this, e); }
    void mouseExited(const Event&) override;
    void updateTrackingAreas() override { trackHover(*this); }
    void viewDidMoveToWindow() override;

    static SRGBColour fill(const Pill& pill, bool current);
    // Starts or stops the working blink of a pill's background layer (the geometry is not used).
    static void scanner(Layer& layer, Layer* below, double width, double height, bool running);
    static constexpr double blinkPeriod = 1.1;
    // The curve every animation of the tile shares.
    static const TimingFunction& ease();

private:
    void updateFade(double trackW, double height);
    void logArrangement() const;

    std::vector<Pill> pills_;
    // Cleared when the strip goes, so a queued report finds nothing to call.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorn
